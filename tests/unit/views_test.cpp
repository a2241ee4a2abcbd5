/*
 * Compares the text of the track details, career and event list dialogs with complete expected
 * strings, and checks what showing the first and last of these leaves in the player's slot.
 * Tracks, slots and events are set up through the dialog fixture, then a text builder is called
 * directly or a command is run and its recorded calls are read. A builder for a dialog with
 * selectable lines also returns what stands on them, level numbers or event ids, and the command
 * stores that list in the slot. Text and list must therefore keep the same order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/career_view.h"
#include "commands/event_list_view.h"
#include "commands/race_command.h"
#include "commands/track_view.h"
#include "dialog_fixture.h"
#include "host/dialog_ids.h"

namespace kerbo::testing {
namespace {

class ViewsTest : public DialogTest {
public:
    // One track with two timed levels (shown by ascending limit) and a top
    // list filled to place 3.
    static data::Track DetailedTrack() {
        data::Track track = MakeTrack("Foo");
        track.Designer = "Tovrik";
        track.Description = "Short loop";
        track.PlayCount = 7;
        // The fields are name, time, vehicle model, vehicle health and level, with -1 for an
        // untimed run. Index 0 is place 1.
        track.topList[0] = {"P2", 55.5f, 411, 875.5f, 1};
        track.topList[1] = {"P3", 70.25f, 0, 0.0f, -1};  // untimed: rated 不限时 whatever the time
        track.topList[2] = {"Zed", 130.0f, 560, 1000.0f, 2};  // rated from the time, not the level
        return track;
    }
};

TEST_F(ViewsTest, TrackDetailsShowLevelsTopListAndTheViewersBest) {
    const data::Track track = DetailedTrack();
    // The viewer's best time is looked up by track name. The faster "Bar" entry comes first and
    // must not be taken.
    Slot(1).EventInfo = {{"Bar", 10.0f}, {"Foo", 61.5f}};
    // L1 stands above L0 because its limit of 60 s is shorter than 100 s. P2's 55.5 s is within 60
    // and gives L1. Zed's 130 s is over both limits and still gives L0, although level 2 is stored
    // with it. Places 4 to 10 are empty and shown as 无.
    const std::string expected =
        "{FFFFFF}赛道 {00EEEE}Foo {FFFFFF}的资料\n \n"
        "{FFFFFF}赛道设计者: {00EEEE}Tovrik\n"
        "{FFFFFF}赛道描述: \n{00EEEE}Short loop\n"
        "{FFFFFF}比赛次数: {00EEEE}7\n \n"
        "{FFFFFF}赛道等级信息: (未完成分数修正: {00EEEE}-20{FFFFFF})\n"
        "{00EE00}双击下列等级发起对应等级比赛!\n"
        "{00EEEE}  不限时 {FFFFFF}(未完成不进行分数修正), 完成得分: {00EEEE}0\n"
        "{00EEEE}  L1 {FFFFFF}- 时限: {00EEEE}60.000s{FFFFFF}, 完成得分: {00EEEE}50\n"
        "{00EEEE}  L0 {FFFFFF}- 时限: {00EEEE}100.000s{FFFFFF}, 完成得分: {00EEEE}100\n"
        " \n{FFFFFF}Top 10:\n"
        "{00EEEE}1.{FFFFFF}P2, 用时: 55.500s, 用车: 411 (hp:875.50), 评价: {00EEEE}L1\n"
        "{00EEEE}2.{FFFFFF}P3, 用时: 70.250s, 用车: 0 (hp:0.00), 评价: {00EEEE}不限时\n"
        "{00EEEE}3.{FFFFFF}Zed, 用时: 130.000s, 用车: 560 (hp:1000.00), 评价: {00EEEE}L0\n"
        "{00EEEE}4.{FFFFFF}无\n{00EEEE}5.{FFFFFF}无\n{00EEEE}6.{FFFFFF}无\n{00EEEE}7.{FFFFFF}无\n"
        "{00EEEE}8.{FFFFFF}无\n{00EEEE}9.{FFFFFF}无\n{00EEEE}10.{FFFFFF}无\n"
        " \n{FFFFFF}我的最佳成绩: {00EEEE} 61.500s";
    const commands::TrackViewText view = commands::BuildTrackViewText(1, track);
    EXPECT_EQ(view.text, expected);
    // Entry n is the level on the nth timed line, so the first timed line stands for level 1 and
    // the second for level 0. The untimed line has no entry.
    EXPECT_EQ(view.levels, (std::vector<std::int32_t>{1, 0}));

    // The level lines start at line 10, after the untimed line 9.
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Collects the lines that end in a line feed; the last one, the viewer's best, has none and is
    // not needed here. Lines count from 0, as the two constants do.
    for (std::size_t at; (at = view.text.find('\n', from)) != std::string::npos; from = at + 1) {
        lines.push_back(view.text.substr(from, at - from));
    }
    // The colour tag {00EEEE} is 8 characters long, so position 8 means the label follows it
    // directly at the start of the line.
    EXPECT_EQ(lines[commands::kUntimedLevelLine].find("  不限时 "), 8u);
    EXPECT_EQ(lines[commands::kFirstTimedLevelLine].find("  L1 "), 8u);

    // A viewer who never finished it has no best time.
    EXPECT_TRUE(commands::BuildTrackViewText(2, track).text.ends_with("我的最佳成绩: {00EEEE} 无"));
}

TEST_F(ViewsTest, ShowingTrackDetailsKeepsTheTrackAndItsLevelLines) {
    // "Bar" takes index 0, so a command that ignored the name and took the first track would fail.
    AddTrack(MakeTrack("Bar"));
    AddTrack(DetailedTrack());
    EXPECT_EQ(commands::RaceCommand(1, "/r track Foo"), 1);
    // The slot holds the track's name and not its index.
    EXPECT_EQ(Slot(1).viewedTrack, "Foo");
    EXPECT_EQ(Slot(1).shownLevels, (std::vector<std::int32_t>{1, 0}));
    // The expected text is built afresh from an equal track for the same viewer, so this checks
    // that the command passes the builder's text on unchanged.
    EXPECT_EQ(Calls("ShowPlayerDialog"),
              std::vector<std::string>{"ShowPlayerDialog 1 5125 2 " +
                                       commands::BuildTrackViewText(1, DetailedTrack()).text +
                                       " 执行 关闭"});
}

TEST_F(ViewsTest, TheDetailsOfACatalogueEntryWhateverItsNameHolds) {
    AddTrack(MakeTrack("Foo"));
    AddTrack(MakeTrack("Foo 2"));
    struct Case {
        int trackIndex;
        const char* viewed;  // nullptr: refused as "/r track" refuses a name not catalogued
    };
    // Two tracks are catalogued, so -1 and 2 are the nearest indices outside the range on either
    // side. "Foo 2" holds a blank, and opening it by index avoids splitting a typed line into
    // words.
    const Case cases[] = {{1, "Foo 2"}, {0, "Foo"}, {-1, nullptr}, {2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackIndex);
        // Cleared for each case: a refusal leaves the slot's track alone, and the name from the
        // case before would otherwise still be there.
        Slot(1).viewedTrack.clear();
        transcript.clear();
        commands::TrackDetailsCommand(1, c.trackIndex);
        if (c.viewed == nullptr) {
            EXPECT_EQ(Seen(), std::vector<std::string>{
                                  "SendClientMessage 1 {00EEEE} [赛车] 您指定的赛道不存在!"});
            EXPECT_EQ(Slot(1).viewedTrack, "");
        } else {
            EXPECT_EQ(Slot(1).viewedTrack, c.viewed);
            // The whole transcript is compared, so the dialog must be the only thing sent. TrackAt
            // is dereferenced only in this branch, where the index is valid.
            EXPECT_EQ(Seen(),
                      std::vector<std::string>{
                          "ShowPlayerDialog 1 5125 2 " +
                          commands::BuildTrackViewText(1, *data::TrackAt(c.trackIndex)).text +
                          " 执行 关闭"});
        }
    }
    EXPECT_TRUE(commands::BuildTrackViewText(1, *data::TrackAt(1))
                    .text.starts_with("{FFFFFF}赛道 {00EEEE}Foo 2 {FFFFFF}的资料\n"));
}

TEST_F(ViewsTest, CareerOfAnotherAndOfOneself) {
    data::PlayerSlot& other = Slot(2);
    other.Description = "Fast";
    other.TotalScore = 250;   // over 2 finishes: rating 125, level 1
    other.RankedScore = 150;  // over 1 record: Rank rating 150, level 1
    other.PlayCount = 5;
    // The rating does not divide by this 3. Its divisor is the sum of TrackTotalRanks, 1 + 1 + 0 =
    // 2, giving 250 / 2 = 125; the Rank rating divides 150 by the single entry in
    // TrackRankedRanks.
    other.FinishedCount = 3;
    other.TopRanks = 1;
    other.TrackTotalRanks = {1, 1, 0};
    other.TrackRankedRanks = {1, 0, 0};
    // The first argument is the viewer, the second the player described. When they are the same,
    // as in the next call, the description line gains the edit hint.
    EXPECT_EQ(commands::BuildCareerText(1, 2),
              "{00EEEE}P2 {FFFFFF}的个人生涯资料\n \n"
              "个人描述: \n"
              "{00EEEE}Fast\n \n"
              "{FFFFFF}等级: {00EEEE}1\t\t\t\t{FFFFFF}评定值: {00EEEE}125\n"
              "{FFFFFF}Rank 等级: {00EEEE}1\t\t\t{FFFFFF}Rank 评定值: {00EEEE}150\n"
              "{FFFFFF}参加比赛次数: {00EEEE}5\t\t{FFFFFF}完成比赛次数: {00EEEE}3\n"
              "{FFFFFF}登上排行榜次数: {00EEEE}1\n \n"
              "{FFFFFF}赛道等级完成次数: \n"
              "{FFFFFF}L0: {00EEEE}1 {FFFFFF}L1: {00EEEE}1 {FFFFFF}L2: {00EEEE}0 "
              "\n \n{FFFFFF}赛道 Rank 等级完成次数: \n"
              "{FFFFFF}L0: {00EEEE}1 {FFFFFF}L1: {00EEEE}0 {FFFFFF}L2: {00EEEE}0 ");

    // A new player: ratings 0, level 0, a row of zeros; the edit hint.
    EXPECT_EQ(commands::BuildCareerText(1, 1),
              "{00EEEE}P1 {FFFFFF}的个人生涯资料\n \n"
              "个人描述: {00EE00}(双击此处修改)\n"
              "{00EEEE}无\n \n"
              "{FFFFFF}等级: {00EEEE}0\t\t\t\t{FFFFFF}评定值: {00EEEE}0\n"
              "{FFFFFF}Rank 等级: {00EEEE}0\t\t\t{FFFFFF}Rank 评定值: {00EEEE}0\n"
              "{FFFFFF}参加比赛次数: {00EEEE}0\t\t{FFFFFF}完成比赛次数: {00EEEE}0\n"
              "{FFFFFF}登上排行榜次数: {00EEEE}0\n \n"
              "{FFFFFF}赛道等级完成次数: \n"
              "{FFFFFF}L0: {00EEEE}0 {FFFFFF}L1: {00EEEE}0 {FFFFFF}L2: {00EEEE}0 "
              "\n \n{FFFFFF}赛道 Rank 等级完成次数: \n"
              "{FFFFFF}L0: {00EEEE}0 {FFFFFF}L1: {00EEEE}0 {FFFFFF}L2: {00EEEE}0 ");

    // Counters sized under other settings never read past their end.
    other.TrackTotalRanks = {4};
    // Three levels are shown but only one counter is left, so L1 and L2 must read 0. The reference
    // still points at slot 2, which is how the shortened list reaches the builder.
    EXPECT_NE(commands::BuildCareerText(1, 2).find(
                  "{FFFFFF}L0: {00EEEE}4 {FFFFFF}L1: {00EEEE}0 {FFFFFF}L2: {00EEEE}0 \n"),
              std::string::npos);
}

TEST_F(ViewsTest, EventListShowsEveryStateAndKeepsTheEventOfEachLine) {
    // With no events the text is the header and 暂无, without a line feed at its end, unlike the
    // filled list below.
    EXPECT_EQ(commands::BuildEventListText().text, "{FFFFFF}赛事列表:\n{00EEEE}暂无");

    const int foo = AddTrack(MakeTrack("Foo"));
    const int bar = AddTrack(MakeTrack("Bar"));
    // The arguments are track index, level and players. Level -1 is shown as 不限时, and with neither
    // flag set the event counts as waiting.
    race::Event& waiting = MakeEvent(foo, 0, {1});
    race::Event& counting = MakeEvent(bar, -1, {2});
    counting.countingDown = true;
    race::Event& started = MakeEvent(foo, 1, {3});
    started.started = true;
    // The name changes after the event was made, and the list has to show "Bob": it reads the
    // starter's name when the text is built.
    SetWorldName(2, "Bob");

    const commands::EventListText list = commands::BuildEventListText();
    EXPECT_EQ(list.text,
              "{FFFFFF}赛事列表:\n"
              "{FFFFFF}1.赛道名: {00EEEE}Foo(L0){FFFFFF}, 发起人: {00EEEE}P1{FFFFFF}, 状态: "
              "{00EEEE}等待\n"
              "{FFFFFF}2.赛道名: {00EEEE}Bar(不限时){FFFFFF}, 发起人: {00EEEE}Bob{FFFFFF}, 状态: "
              "{00EEEE}倒计时\n"
              "{FFFFFF}3.赛道名: {00EEEE}Foo(L1){FFFFFF}, 发起人: {00EEEE}P3{FFFFFF}, 状态: "
              "{00EEEE}已开始\n");
    // Line n of the list belongs to id n here. Ids still name the same events if others end while
    // the dialog is open, which positions would not.
    EXPECT_EQ(list.lines, (std::vector<platform::Guid>{waiting.id, counting.id, started.id}));

    transcript.clear();
    // Player 4 is in none of the events, and the list is the same for everyone, so the text built
    // above can be compared as it is.
    EXPECT_EQ(commands::RaceCommand(4, "/r event"), 1);
    EXPECT_EQ(Slot(4).shownEvents, list.lines);
    EXPECT_EQ(Calls("ShowPlayerDialog"),
              std::vector<std::string>{"ShowPlayerDialog 4 5126 2 " + list.text + " 加入 关闭"});
}

}  // namespace
}  // namespace kerbo::testing
