/*
 * Sends dialog responses through the router and checks both what the player sees and what changes.
 * A response carries only a dialog identifier, a button, a line and text. What a line stands for
 * comes from state that the slot recorded when the dialog was shown, such as the viewed track, the
 * shown levels and the shown events. Tests therefore open a dialog by command first, clear the
 * transcript and then respond. Several tests change the tracks, events or rights in between, and
 * the response must still mean what was shown, or do nothing.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "commands/career_view.h"
#include "commands/race_command.h"
#include "data/profile_file.h"
#include "dialog_fixture.h"
#include "dialogs/view_responses.h"
#include "host/dialog_ids.h"
#include "host/maintenance.h"
#include "plugin/store_wiring.h"
#include "store/store.h"

namespace kerbo::testing {
namespace {

class DialogRouterTest : public DialogTest {};

// Whether the response has a visible effect. Any leaves that open for editor dialogs in a build
// session, where just the return value is checked.
enum class Acts { No, Yes, Any };

// One response with the player's rights at that moment. The result and the effect are separate: a
// response refused for lack of a right still returns 1 because the identifier is known, while 0
// means the router does not claim it.
struct RouteCase {
    int playerid;
    int dialogid;
    int logged;
    int gameMaster;
    bool buildMode;
    int result;
    Acts acts;
};

TEST_F(DialogRouterTest, EveryIdentifierIsRoutedOnlyWithItsRight) {
    using namespace host;
    const RouteCase cases[] = {
        // The player block: help, own career, browser, details and list for anyone.
        {1, HelpMenu, 0, 0, false, 1, Acts::Yes},
        {1, CareerViewOwn, 1, 0, false, 1, Acts::Yes},
        {1, TrackBrowser, 1, 0, false, 1, Acts::Yes},
        {1, TrackView, 1, 0, false, 1, Acts::Yes},
        {1, EventListView, 1, 0, false, 1, Acts::Yes},
        // The description input stores only for a logged-in player.
        {1, ProfileDescriptionInput, 1, 0, false, 1, Acts::Yes},
        {1, ProfileDescriptionInput, 0, 1, true, 1, Acts::No},
        // Another player's career has no response; nor has anything not ours.
        {1, CareerViewOther, 1, 1, false, 0, Acts::No},
        {1, 0x1407, 1, 1, false, 0, Acts::No},
        {1, 0x13FF, 1, 1, false, 0, Acts::No},
        {1, 0x17FF, 1, 1, true, 0, Acts::No},
        {1, 0x1814, 1, 1, true, 0, Acts::No},
        {1, 0, 1, 1, true, 0, Acts::No},
        {1, -1, 1, 1, true, 0, Acts::No},
        // The editor's dialogs answer a build session only.
        {1, BuildStart, 1, 1, false, 1, Acts::No},
        {1, CheckpointList, 1, 1, false, 1, Acts::No},
        {1, ClearRankingsConfirm, 1, 1, false, 1, Acts::No},
        {1, BuildStart, 1, 1, true, 1, Acts::Any},
        {1, ClearRankingsConfirm, 1, 1, true, 1, Acts::Any},
        // The admin dialogs answer game masters only (build mode is no right).
        {1, AdminPanel, 1, 0, true, 1, Acts::No},
        {1, ForceEndConfirm, 1, 0, true, 1, Acts::No},
        {1, AdminPanel, 1, 1, false, 1, Acts::Yes},
        {1, ForceEndConfirm, 1, 1, false, 1, Acts::Yes},
        // Ids without a slot are not ours to answer.
        {500, HelpMenu, 1, 1, false, 0, Acts::No},
        {-1, AdminPanel, 1, 1, false, 0, Acts::No},
        {2147483647, EventListView, 1, 1, false, 0, Acts::No},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.playerid) + " dialog " +
                     std::to_string(c.dialogid) + " logged " + std::to_string(c.logged) + " gm " +
                     std::to_string(c.gameMaster) + " build " + std::to_string(c.buildMode));
        // Each row gets a fresh world by running the fixture's steps by hand. SetUp logs players
        // in, so the row's own rights must be set after it.
        TearDown();
        SetUp();
        AddTrack(MakeTrack("Foo"));
        SetLoggedIn(1, c.logged);
        SetGameMaster(1, c.gameMaster);
        Slot(1).buildMode = c.buildMode;
        transcript.clear();

        // The same button, line and text go to every dialog, so the identifier and the rights
        // alone decide the outcome.
        EXPECT_EQ(Respond(c.playerid, c.dialogid, 1, 0, "typed"), c.result);

        if (c.acts != Acts::Any) {
            EXPECT_EQ(!Seen().empty(), c.acts == Acts::Yes) << Seen().size();
        }
        // Silence is not enough for a refusal. "typed" must not have become the description, and
        // maintenance mode must still be off.
        if (c.acts == Acts::No) {
            EXPECT_EQ(Slot(1).Description, "无");
            EXPECT_FALSE(host::maintenanceMode);
        }
    }
}

// Heading lines and lines outside the dialog, including -1 and the largest int, fall back to the
// help command, so no line number is out of range.
TEST_F(DialogRouterTest, HelpLinesRunTheirCommands) {
    const std::pair<int, const char*> lines[] = {
        {0, "/r help"},  {1, "/r help"},   {2, "/r help"},          {3, "/r start"},
        {4, "/r go"},    {5, "/r event"},  {6, "/r join"},          {7, "/r leave"},
        {8, "/r view"},  {9, "/r view"},   {10, "/r track"},        {11, "/r track"},
        {12, "/r help"}, {13, "/r admin"}, {14, "/r build"},        {15, "/r confirmpos"},
        {16, "/r help"}, {-1, "/r help"},  {2147483647, "/r help"},
    };
    for (const auto& [line, command] : lines) {
        EXPECT_STREQ(dialogs::HelpLineCommand(line), command) << line;
    }
    // Line 5 shows the event list; the second button shows nothing.
    EXPECT_EQ(Respond(1, host::HelpMenu, 1, 5), 1);
    EXPECT_EQ(LastDialog(), host::EventListView);
    transcript.clear();
    // The same line with the second button, so the button alone makes the difference.
    EXPECT_EQ(Respond(1, host::HelpMenu, 0, 5), 1);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(DialogRouterTest, OwnCareerDescriptionLinesOpenTheInputAndOthersShowTheCareer) {
    Slot(1).Description = "Old";
    const std::string input =
        "ShowPlayerDialog 1 5123 1 {FFFFFF}请输入新的个人描述 (不超过{00EEEE}30{FFFFFF}个字):\n"
        "点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n当前的个人描述为:\n{00EEEE}Old 确定 取消";
    for (int line : {2, 3}) {
        transcript.clear();
        EXPECT_EQ(Respond(1, host::CareerViewOwn, 1, line), 1);
        EXPECT_EQ(Seen(), std::vector<std::string>{input}) << line;
    }
    for (int line : {0, 1, 4, 20, -1}) {
        transcript.clear();
        EXPECT_EQ(Respond(1, host::CareerViewOwn, 1, line), 1);
        EXPECT_EQ(Seen(), std::vector<std::string>{"ShowPlayerDialog 1 5122 2 " +
                                                   commands::BuildCareerText(1, 1) + " 执行 关闭"})
            << line;
    }
    transcript.clear();
    EXPECT_EQ(Respond(1, host::CareerViewOwn, 0, 2), 1);
    EXPECT_TRUE(Seen().empty());
}

// The limit is 60 bytes, which is 30 two-byte characters. "a" plus 30 of them is 61 bytes, and a
// plain cut at 60 would split the last one, so 1 + 29 * 2 = 59 bytes remain. Empty input stores
// the default text.
TEST_F(DialogRouterTest, TheDescriptionKeepsSixtyBytesOnACharacterBoundary) {
    // The rows rely on this literal being compiled as GBK. In UTF-8 it would take three bytes and
    // thirtyHan would be 90 bytes, over the limit.
    const std::string han = "中";  // two bytes in GBK
    std::string thirtyHan;
    for (int i = 0; i < 30; ++i) thirtyHan += han;
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {std::string(70, 'a'), std::string(60, 'a')},
        {std::string(60, 'b'), std::string(60, 'b')},
        {thirtyHan, thirtyHan},
        {"a" + thirtyHan, "a" + thirtyHan.substr(0, 58)},  // never half a character
        {"", "无"},
        {"x\r\ny", "x  y"},  // one line, as the file holds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        transcript.clear();
        EXPECT_EQ(Respond(1, host::ProfileDescriptionInput, 1, 0, c.typed), 1);
        EXPECT_EQ(Slot(1).Description, c.stored);
        // Reading the file back into a separate slot shows that the text was saved, not just kept
        // in memory.
        data::PlayerSlot reread;
        ASSERT_TRUE(data::ReadProfileFile(data::ProfilePath("P1"), reread));
        EXPECT_EQ(reread.Description, c.stored);
        EXPECT_EQ(LastDialog(), host::CareerViewOwn);
    }
    // Cancel stores nothing but still shows the career.
    transcript.clear();
    EXPECT_EQ(Respond(1, host::ProfileDescriptionInput, 0, 0, "ignored"), 1);
    // This is the text stored by the last row above, so the order of the rows matters here.
    EXPECT_EQ(Slot(1).Description, "x  y");
    EXPECT_EQ(LastDialog(), host::CareerViewOwn);
}

// Carriage returns and line feeds each become one space, so the typed text stays inside the value
// of a single key. At 45 bytes it is under the limit, so nothing here depends on cutting.
TEST_F(DialogRouterTest, ATypedDescriptionAddsNoKeyOrSectionToTheProfile) {
    Slot(1).TotalScore = 5;
    // Saves a score of 5 first, so that a typed score taking effect would be seen when the file is
    // read back.
    ASSERT_TRUE(plugin::SaveProfileOf(1));
    const std::string typed = "x\r\n[PlayerInfo]\r\nTotalScore=99\n[Evil]\nKey=1\r=";
    EXPECT_EQ(Respond(1, host::ProfileDescriptionInput, 1, 0, typed), 1);
    const std::string file = ReadFile(data::ProfilePath("P1"));
    // Every line of the file is a section or a key of its own.
    std::vector<std::string> headers;
    std::size_t from = 0;
    // Walks the file line by line. The typed words may occur within the description's line, but no
    // line may begin with them.
    for (std::size_t at; (at = file.find('\n', from)) != std::string::npos; from = at + 1) {
        const std::string line = file.substr(from, at - from);
        if (line.starts_with("[")) headers.push_back(line);
        EXPECT_FALSE(line.starts_with("TotalScore=99")) << line;
        EXPECT_FALSE(line.starts_with("Key=")) << line;
    }
    // The file ends its lines with CR LF and the loop splits at LF, so each heading keeps its CR.
    EXPECT_EQ(headers, (std::vector<std::string>{"[FileInfo]\r", "[PlayerInfo]\r"}));
    data::PlayerSlot reread;
    ASSERT_TRUE(data::ReadProfileFile(data::ProfilePath("P1"), reread));
    EXPECT_EQ(reread.TotalScore, 5);
    EXPECT_EQ(reread.Description, Slot(1).Description);
    EXPECT_EQ(reread.Description, "x  [PlayerInfo]  TotalScore=99 [Evil] Key=1 =");
}

TEST_F(DialogRouterTest, AForgedDescriptionFromAPlayerNotLoggedInStoresNothing) {
    SetLoggedIn(1, 0);
    EXPECT_EQ(Respond(1, host::ProfileDescriptionInput, 1, 0, "forged"), 1);
    EXPECT_EQ(Slot(1).Description, "无");
    EXPECT_TRUE(Seen().empty());
    data::PlayerSlot reread;
    // No profile file existed before, so a failed read proves that none was written.
    EXPECT_FALSE(data::ReadProfileFile(data::ProfilePath("P1"), reread));
}

class TrackViewResponseTest : public DialogTest {
public:
    // The view has to be opened by command, because that is what records the track and the order
    // of its levels in the slot. Clearing the transcript then leaves just the output of the
    // response.
    void SetUp() override {
        DialogTest::SetUp();
        AddTrack(MakeTrack("Foo"));  // timed levels shown: 1 (60 s), then 0 (100 s)
        ASSERT_EQ(commands::RaceCommand(1, "/r track Foo"), 1);
        transcript.clear();
    }
};

TEST_F(TrackViewResponseTest, LevelLinesStartAtTheLevelShownAndOtherLinesShowTheViewAgain) {
    struct Case {
        int line;
        int level;  // -2: no event, the view again
    };
    const Case cases[] = {{9, -1}, {10, 1}, {11, 0}, {12, -2}, {0, -2}, {8, -2}, {-1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Respond(1, host::TrackView, 1, c.line), 1);
        if (c.level == -2) {
            EXPECT_TRUE(race::EventList.empty());
            EXPECT_EQ(LastDialog(), host::TrackView);
        } else {
            ASSERT_EQ(race::EventList.size(), 1u);
            EXPECT_EQ(race::EventList[0]->level, c.level);
            EXPECT_EQ(race::EventOfPlayer(1), race::EventList[0].get());
            // Leaving ends the player's event, so the next row starts with none, and the view is
            // then opened anew.
            ASSERT_EQ(commands::RaceCommand(1, "/r leave"), 1);
            ASSERT_EQ(commands::RaceCommand(1, "/r track Foo"), 1);
        }
        transcript.clear();
    }
    EXPECT_EQ(Respond(1, host::TrackView, 0, 10), 1);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(TrackViewResponseTest, ALevelTheTrackNoLongerHasOrAGoneTrackStartsNothing) {
    // The editor dropped level 1's time limit since the view was shown.
    data::TrackAt(0)->levelInfo.timedLevels = {{100.0f, 0}};
    EXPECT_EQ(Respond(1, host::TrackView, 1, 10), 1);
    EXPECT_TRUE(race::EventList.empty());
    EXPECT_EQ(LastDialog(), host::TrackView);

    // The slot still holds the viewed name, but looking it up now fails, even for the line without
    // a time limit.
    data::ClearTracks();
    transcript.clear();
    EXPECT_EQ(Respond(1, host::TrackView, 1, 9), 1);
    EXPECT_TRUE(race::EventList.empty());
    EXPECT_EQ(Seen(),
              std::vector<std::string>{"SendClientMessage 1 {00EEEE} [赛车] 您指定的赛道不存在!"});
}

TEST_F(TrackViewResponseTest, ATrackWithoutLevelsStartsOnlyWithoutTimeLimit) {
    data::Track bare = MakeTrack("Bare");
    bare.levelInfo = {};
    AddTrack(bare);
    ASSERT_EQ(commands::RaceCommand(1, "/r track Bare"), 1);
    EXPECT_TRUE(Slot(1).shownLevels.empty());
    EXPECT_EQ(Respond(1, host::TrackView, 1, 10), 1);
    EXPECT_TRUE(race::EventList.empty());
    EXPECT_EQ(LastDialog(), host::TrackView);
    EXPECT_EQ(Respond(1, host::TrackView, 1, 9), 1);
    ASSERT_EQ(race::EventList.size(), 1u);
    EXPECT_EQ(race::EventList[0]->level, -1);
    EXPECT_EQ(race::EventList[0]->trackIndex, 1);
}

// Player 2 never opened a view, so neither the line without a limit nor a level line has a track
// to act on.
TEST_F(TrackViewResponseTest, AForgedResponseWithoutAViewStartsNothing) {
    EXPECT_EQ(Respond(2, host::TrackView, 1, 9), 1);
    EXPECT_EQ(Respond(2, host::TrackView, 1, 10), 1);
    EXPECT_TRUE(race::EventList.empty());
}

// Dialog lines that stand for a track act on the catalogue entry they
// showed, never on a name read back out of a command text.
class SpacedTrackNameTest : public DialogTest {
public:
    // One name is the beginning of the other, so a name cut at its space would lead to index 0
    // instead of 1.
    void SetUp() override {
        DialogTest::SetUp();
        AddTrack(MakeTrack("Foo"));
        data::Track spaced = MakeTrack("Foo 2");
        spaced.levelInfo.timedLevels = {{100.0f, 0}};  // one level line: level 0
        AddTrack(spaced);
        transcript.clear();
    }
};

TEST_F(SpacedTrackNameTest, EveryLineOfASpacedNameActsOnThatTrack) {
    ASSERT_EQ(commands::RaceCommand(1, "/r track"), 1);
    EXPECT_EQ(Respond(1, host::TrackBrowser, 1, 3), 1);
    EXPECT_EQ(Slot(1).viewedTrack, "Foo 2");
    // A header line shows the same track again, not "Foo".
    EXPECT_EQ(Respond(1, host::TrackView, 1, 0), 1);
    EXPECT_EQ(Slot(1).viewedTrack, "Foo 2");
    EXPECT_EQ(Slot(1).shownLevels, std::vector<std::int32_t>{0});
    transcript.clear();
    EXPECT_EQ(Respond(1, host::TrackView, 1, 10), 1);
    ASSERT_EQ(race::EventList.size(), 1u);
    EXPECT_EQ(race::EventList[0]->trackIndex, 1);
    EXPECT_EQ(race::EventList[0]->level, 0);
    EXPECT_EQ(
        Calls("SendClientMessageToAll"),
        std::vector<std::string>{"SendClientMessageToAll {00EEEE} [赛车] P1 发起了比赛 Foo "
                                 "2 (等级:L0), 挑战失败分数修正:-20, 输入 /r join 1 加入比赛."});
    ASSERT_EQ(commands::RaceCommand(1, "/r leave"), 1);
    EXPECT_EQ(Respond(1, host::TrackView, 1, 9), 1);
    ASSERT_EQ(race::EventList.size(), 1u);
    EXPECT_EQ(race::EventList[0]->trackIndex, 1);
    EXPECT_EQ(race::EventList[0]->level, -1);
}

// Typed text is split at spaces, unlike a dialog line. In "/r start Foo 1 2" the level is 1 and
// the extra word has no effect. In "/r track Foo 2" the details shown are those of Foo.
TEST_F(SpacedTrackNameTest, TypedNamesKeepTheirWordRules) {
    // The name is the third word: "2" is the level word, or ignored.
    struct Case {
        const char* typed;
        const char* viewed;  // "": no details shown
        int level;           // of the event on Foo; -2: none
    };
    const Case cases[] = {
        {"/r track Foo 2", "Foo", -2},
        {"/r start Foo 2", "", -2},  // level 2 of Foo has no time limit
        {"/r start Foo 1 2", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        ASSERT_EQ(commands::RaceCommand(1, c.typed), 1);
        EXPECT_EQ(Slot(1).viewedTrack, c.viewed);
        if (c.level == -2) {
            EXPECT_TRUE(race::EventList.empty());
        } else {
            ASSERT_EQ(race::EventList.size(), 1u);
            EXPECT_EQ(race::EventList[0]->trackIndex, 0);
            EXPECT_EQ(race::EventList[0]->level, c.level);
        }
    }
}

// The conditions under which a typed command and its dialog line are compared.
enum class PlayerState { Ordinary, LoggedOut, Maintenance, BuildMode, InEvent };

// The same player states answered by a typed command and by the dialog line
// that stands for it.
class TrackLineChecksTest : public DialogTest {
public:
    // Builds a fresh world, brings player 1 into the given state and performs one action, either
    // typed or by dialog line. It returns what the player saw from that action alone and leaves
    // the number of events in the member, which the next call overwrites.
    std::vector<std::string> Answer(PlayerState state, bool typed, bool start) {
        TearDown();
        SetUp();
        AddTrack(MakeTrack("Foo"));  // level 1 is the first level line
        // Both dialogs are opened before the state is applied, since most of the states would
        // refuse them, and the response needs what they record.
        EXPECT_EQ(commands::RaceCommand(1, "/r track"), 1);
        EXPECT_EQ(commands::RaceCommand(1, "/r track Foo"), 1);
        switch (state) {
            case PlayerState::Ordinary:
                break;
            case PlayerState::LoggedOut:
                SetLoggedIn(1, 0);
                break;
            case PlayerState::Maintenance:
                host::maintenanceMode = true;
                break;
            case PlayerState::BuildMode:
                Slot(1).buildMode = true;
                break;
            case PlayerState::InEvent:
                // Uses the level without a time limit, so the player already has an event when the
                // action comes.
                EXPECT_EQ(commands::RaceCommand(1, "/r start Foo -1"), 1);
                break;
        }
        transcript.clear();
        if (start) {
            if (typed)
                commands::RaceCommand(1, "/r start Foo 1");
            else
                Respond(1, host::TrackView, 1, 10);
        } else {
            if (typed)
                commands::RaceCommand(1, "/r track Foo");
            else
                Respond(1, host::TrackBrowser, 1, 2);
        }
        events = race::EventList.size();
        return Seen();
    }
    std::size_t events = 0;
};

TEST_F(TrackLineChecksTest, DialogLinesAnswerAsTheTypedCommand) {
    struct Case {
        PlayerState state;
        const char* refusal;                 // of both commands; nullptr: they act
        // Needed for a player already in an event, who may still look at a track but not start
        // another race.
        const char* startRefusal = nullptr;  // of "/r start" alone, when it differs
    };
    const Case cases[] = {
        {PlayerState::Ordinary, nullptr},
        {PlayerState::LoggedOut, "{00EEEE} [赛车] 您尚未登录!"},
        {PlayerState::Maintenance, "{00EEEE} [赛车] 系统维护中, 请等待管理员维护完毕!"},
        {PlayerState::BuildMode, "{00EEEE} [赛车] 您已经进入编辑模式!"},
        {PlayerState::InEvent, nullptr,
         "{00EEEE} [赛车] 您已经发起了一场比赛, 请输入 /r go 开始比赛."},
    };
    for (const Case& c : cases) {
        for (const bool start : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + (start ? " start" : " track"));
            const std::vector<std::string> typed = Answer(c.state, true, start);
            // Copied at once, because the second call to Answer replaces the member.
            const std::size_t typedEvents = events;
            const std::vector<std::string> chosen = Answer(c.state, false, start);
            EXPECT_EQ(chosen, typed);
            EXPECT_EQ(events, typedEvents);
            // Comparing the two answers would also pass if both were wrong in the same way, so the
            // exact refusal is checked as well. Where no refusal applies, some output must appear.
            const char* refusal = start && c.startRefusal ? c.startRefusal : c.refusal;
            if (refusal != nullptr) {
                EXPECT_EQ(chosen,
                          std::vector<std::string>{"SendClientMessage 1 " + std::string(refusal)});
            } else {
                EXPECT_FALSE(chosen.empty());
            }
        }
    }
}

class EventListResponseTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        AddTrack(MakeTrack("Foo"));
        ASSERT_EQ(commands::RaceCommand(1, "/r start Foo 0"), 1);
        ASSERT_EQ(commands::RaceCommand(2, "/r start Foo -1"), 1);
        ASSERT_EQ(commands::RaceCommand(4, "/r event"), 1);
        transcript.clear();
    }
};

TEST_F(EventListResponseTest, ALineJoinsTheEventItShowed) {
    EXPECT_EQ(Respond(4, host::EventListView, 1, 2), 1);
    EXPECT_EQ(race::EventOfPlayer(4), race::EventOfPlayer(2));
}

TEST_F(EventListResponseTest, HeadingsAndLinesPastTheEventsShowTheListAgain) {
    for (int line : {0, 3, 4, -1}) {
        transcript.clear();
        EXPECT_EQ(Respond(4, host::EventListView, 1, line), 1);
        EXPECT_EQ(race::EventOfPlayer(4), nullptr);
        EXPECT_EQ(LastDialog(), host::EventListView) << line;
    }
    transcript.clear();
    EXPECT_EQ(Respond(4, host::EventListView, 0, 1), 1);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(EventListResponseTest, AnEventThatEndedOrChangedIsNotJoined) {
    // Player 1's event ends; line 1 now names no event (and line 2's event
    // moved up, but the line still means what it showed).
    ASSERT_EQ(commands::RaceCommand(1, "/r leave"), 1);
    transcript.clear();
    EXPECT_EQ(Respond(4, host::EventListView, 1, 1), 1);
    EXPECT_EQ(race::EventOfPlayer(4), nullptr);
    EXPECT_EQ(LastDialog(), host::EventListView);
    EXPECT_EQ(Slot(4).shownEvents.size(), 1u);  // shown again, as it is now

    // Player 2 leaves after the start and makes a new event: the shown line
    // does not lead into the new one.
    ASSERT_EQ(commands::RaceCommand(3, "/r join 2"), 1);
    // Set directly instead of running the countdown, as the test needs just the started state.
    race::EventOfPlayer(2)->started = true;
    ASSERT_EQ(commands::RaceCommand(4, "/r event"), 1);
    ASSERT_EQ(commands::RaceCommand(2, "/r leave"), 1);
    // The same player now has another event, so finding the event through its starter alone would
    // lead player 4 into the wrong one.
    ASSERT_EQ(commands::RaceCommand(2, "/r start Foo 1"), 1);
    transcript.clear();
    EXPECT_EQ(Respond(4, host::EventListView, 1, 1), 1);
    EXPECT_EQ(race::EventOfPlayer(4), nullptr);
    EXPECT_EQ(LastDialog(), host::EventListView);
}

TEST_F(EventListResponseTest, AForgedResponseWithoutAListJoinsNothing) {
    EXPECT_EQ(Respond(5, host::EventListView, 1, 1), 1);
    EXPECT_EQ(race::EventOfPlayer(5), nullptr);
    EXPECT_EQ(LastDialog(), host::EventListView);
}

}  // namespace
}  // namespace kerbo::testing
