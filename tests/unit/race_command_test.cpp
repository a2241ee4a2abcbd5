/*
 * Runs the "/r" chat command for simulated players and checks what they are shown and how events,
 * build modes and player variables change. Run passes a text to the command, the fake server
 * carries out the natives, and an observer turns chat lines and dialogs into strings in seen,
 * which the tests compare. Given brings about a situation with commands and then clears what they
 * left in seen and in the call list. Events and player data are global, so tests with several
 * cases call TearDown and SetUp between them. The final test covers the rule for which words count
 * as numbers.
 */
#include "commands/race_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/help_menu.h"
#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "fake_server.h"
#include "host/amx_calls.h"
#include "host/dialog_ids.h"
#include "host/maintenance.h"
#include "host/module_state.h"
#include "platform/number_text.h"
#include "race/event.h"

namespace kerbo::testing {
namespace {

using abi::cell;
using commands::RaceCommand;
using host::NativeId;

// Player 1 acts; 2 and 3 are connected bystanders; 7 is not connected.
class RaceCommandTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(3);
        // Foo is the one track in the catalogue, so its index is 0, and any other name in a
        // command is an unknown track.
        data::AppendTrack(TwoCheckpointTrack("Foo"));
        seen.clear();
        server_ = std::make_unique<FakeServer>(std::vector<std::string>{}, 0);
        RecordWhatPlayersSee();
        for (int id : {1, 2, 3}) Connect(id);
    }

    void TearDown() override {
        server_.reset();
        DataFilesTest::TearDown();
    }

    static data::Track TwoCheckpointTrack(const std::string& name) {
        data::Track track;
        track.version = 2;
        track.name = name;
        track.checkpointCount = 2;
        track.checkpoints = {{0, 0, 0, 8}, {100, 0, 0, 8}};
        track.levelInfo.levels = {{100, 60.0f}, {50, 90.0f}, {10, 0.0f}};
        // The announcements expected for a timed level quote this -20.
        track.levelInfo.FailedScoreFix = -20;
        // Repeats the levels that have a time as pairs of time and level index. Level 2 has the
        // time 0 and is left out, so a change to levels has to be made here as well.
        track.levelInfo.timedLevels = {{60.0f, 0}, {90.0f, 1}};
        return track;
    }

    void Connect(int id) {
        // The names P1 to P3 appear in the expected announcements. Without the variable set on the
        // next line, typed commands other than help would be refused with the message about not
        // being logged in.
        FakeServer::Connect(id, std::string("P") + std::to_string(id));
        SetPVar(id, "Kerbo_PlayerLogged", 1);
    }
    void SetPVar(int id, const char* name, int value) {
        // Written straight into the simulated host and not through a native, so set-up adds
        // nothing to the server's list of calls.
        hostsim::PlayerSlot(id).pvars[name] = value;
    }
    int PVar(int id, const char* name) {
        // A variable that was never set reads as 0. The lookup uses find because operator[] would
        // insert the name and so change the map that State compares.
        const auto& pvars = hostsim::PlayerSlot(id).pvars;
        auto it = pvars.find(name);
        return it == pvars.end() ? 0 : it->second;
    }
    // The per-player variables of the first players, by (id, name).
    static std::map<std::pair<int, std::string>, int> PVars() {
        // Ids 0 to 7 take in the three connected players and 7, the id the tests use for someone
        // offline.
        std::map<std::pair<int, std::string>, int> all;
        for (int id = 0; id < 8; ++id) {
            for (const auto& [name, value] : hostsim::PlayerSlot(id).pvars) all[{id, name}] = value;
        }
        return all;
    }

    // The internal leave words come from their callers, as in the plugin.
    int Run(int id, const std::string& text) {
        // RaceCommand treats these two words as unknown, so they are matched here and sent to the
        // functions the plugin itself would call. Anything else goes on to RaceCommand, which
        // returns 1 for a text that is a race command and 0 for one that is not.
        if (text == "/r leave_cause_of_death_or_disconnect") {
            return commands::LeaveCommandOfDeathOrDisconnect(id);
        }
        if (text == "/r leave_cause_of_admin") return commands::LeaveCommandOfAdmin(id);
        return RaceCommand(id, text.c_str());
    }
    // Runs set-up commands and forgets what they showed.
    void Given(int id, const std::string& text) {
        // A refused command returns 1 too, so this proves only that the text was taken as a race
        // command; a set-up that was refused shows up in the test's later checks. A failed
        // assertion leaves Given, not the test that called it.
        ASSERT_EQ(Run(id, text), 1);
        Forget();
    }
    void Forget() {
        // Both records are cleared together, so that later checks on messages and on natives cover
        // the same stretch of the test.
        seen.clear();
        server_->calls.clear();
    }

    data::PlayerSlot& Slot(int id) { return data::PlayerSlotTable[static_cast<std::size_t>(id)]; }
    // Null for a player who is in no event.
    race::Event* EventOf(int id) { return race::EventOfPlayer(id); }
    // The event's participants by id, in join order.
    static std::vector<int> Ids(const race::Event& event) {
        std::vector<int> ids;
        for (const race::Participant& p : event.participants) ids.push_back(p.playerid);
        return ids;
    }

    // Everything a command can change, to compare before and after.
    using Snapshot =
        std::tuple<std::vector<std::vector<race::Participant>>, std::vector<std::pair<bool, bool>>,
                   std::vector<race::Event*>, std::vector<bool>,
                   std::map<std::pair<int, std::string>, int>, bool>;
    // Participants and flags are copied, so a later change to an event cannot alter a snapshot
    // taken before it. The events themselves are kept as addresses, which are compared and not
    // followed; that is enough to notice a player moving to another event.
    Snapshot State() {
        std::vector<std::vector<race::Participant>> participants;
        std::vector<std::pair<bool, bool>> flags;
        for (const auto& event : race::EventList) {
            participants.push_back(event->participants);
            flags.emplace_back(event->countingDown, event->started);
        }
        std::vector<race::Event*> events;
        std::vector<bool> buildModes;
        for (int id = 0; id < 8; ++id) {
            events.push_back(race::EventOfPlayer(id));
            buildModes.push_back(Slot(id).buildMode);
        }
        return {participants, flags, events, buildModes, PVars(), host::maintenanceMode};
    }

    // What players saw: "chat ID TEXT", "chat all TEXT", "dialog ID DIALOGID STYLE INFO|B1|B2".
    std::vector<std::string> seen;
    std::unique_ptr<FakeServer> server_;

private:
    // The world's natives act; this sees what they are asked to show.
    void RecordWhatPlayersSee() {
        // The texts are addresses in the script's memory and are read while the native is being
        // called. SendClientMessage takes player, colour and text, so its text is the third
        // parameter.
        server_->Observe([this](NativeId id, abi::Amx* amx, const cell* params) {
            if (id == NativeId::SendClientMessage) {
                seen.push_back("chat " + std::to_string(params[1]) + " " +
                               FakeServer::TextAt(amx, params[3]));
            } else if (id == NativeId::SendClientMessageToAll) {
                // The broadcast has no player parameter, so its text stands one place earlier than
                // above.
                seen.push_back("chat all " + FakeServer::TextAt(amx, params[2]));
            } else if (id == NativeId::ShowPlayerDialog) {
                // The fourth parameter, the caption, is left out of the recorded line; a changed
                // caption therefore goes unnoticed here.
                seen.push_back(
                    "dialog " + std::to_string(params[1]) + " " + std::to_string(params[2]) + " " +
                    std::to_string(params[3]) + " " + FakeServer::TextAt(amx, params[5]) + "|" +
                    FakeServer::TextAt(amx, params[6]) + "|" + FakeServer::TextAt(amx, params[7]));
            }
        });
    }
};

// The state player 1 is in before the refused command.
enum class Setup {
    Nothing,
    BuildMode,
    OwnEvent,              // player 1 created an event, still waiting
    OwnEventCountingDown,  // ... and typed "/r go"
    OwnEventStarted,
    JoinedEvent,              // player 1 joined player 2's event
    JoinedEventCountingDown,  // ... which counts down
    OthersEventStarted,       // player 2's event; player 1 is in none
    NoTracks,
};

// One refused command: the situation before it, the text typed and the one message expected. The
// defaults describe a logged-in player who is no game master while no maintenance is on, so a row
// names only what differs.
struct RefusalCase {
    Setup given;
    const char* text;
    const char* message;
    int logged = 1;
    int gameMaster = 0;
    bool maintenance = false;
};

// Sets the flag without starting a timer, so the event stays in its countdown for as long as the
// test needs it.
void MarkCountingDown(race::Event* event) { event->countingDown = true; }
void MarkStarted(race::Event* event) {
    // A started event is no longer counting down, so the first flag is cleared as the second is
    // set.
    event->countingDown = false;
    event->started = true;
}

TEST_F(RaceCommandTest, EveryRefusalIsOneMessageAndChangesNothing) {
    // The expected texts are written out here and not taken from the command's code, so a change
    // in wording makes the test fail.
    const char* notLogged = "{00EEEE} [赛车] 您尚未登录!";
    const char* maintenance = "{00EEEE} [赛车] 系统维护中, 请等待管理员维护完毕!";
    const char* notGm = "{00EEEE} [赛车] 您不是GM!";
    const char* noSuchCommand =
        "{00EEEE} [赛车] 您输入的命令不存在, 请输入 /r help 查看赛车系统帮助.";
    const char* buildMode = "{00EEEE} [赛车] 您已经进入编辑模式!";
    const char* alreadyCreated = "{00EEEE} [赛车] 您已经发起了一场比赛, 请输入 /r go 开始比赛.";
    const char* notInEvent = "{00EEEE} [赛车] 您尚未参与比赛!";
    const char* notCreator = "{00EEEE} [赛车] 您不是比赛的发起人!";
    const char* started = "{00EEEE} [赛车] 比赛已经开始!";
    const char* alreadyJoined = "{00EEEE} [赛车] 您已经参与了一场比赛, 请输入 /r leave 离开比赛.";
    const char* joinUsage = "{00EEEE} [赛车] 用法: /r j(oin) [playerid]";
    const char* badId = "{00EEEE} [赛车] 您输入的玩家id不合法!";
    const char* offline = "{00EEEE} [赛车] 指定玩家不在线!";
    const char* targetIdle = "{00EEEE} [赛车] 指定玩家尚未参与比赛!";
    const char* countingDown = "{00EEEE} [赛车] 正在倒计时, 请稍后再操作!";
    const char* noTrack = "{00EEEE} [赛车] 您指定的赛道不存在!";
    const char* noLevel = "{00EEEE} [赛车] 您指定的等级不存在!";
    const char* noTracks = "{00EEEE} [赛车] 目前暂无赛道.";
    const char* racing = "{00EEEE} [赛车] 您正在参与比赛!";
    const char* notBuilding = "{00EEEE} [赛车] 您尚未进入编辑模式!";
    const char* noRequest = "{00EEEE} [赛车] 您未收到确认坐标的请求!";

    // The rows also fix the order of the checks: "/r nonsense" brings the login message, then the
    // game-master message, and the unknown-command message only for a logged-in game master, whom
    // maintenance does not stop. Foo has the levels 0 to 2 and -1 means no time limit, so 3 and -2
    // are the nearest levels that fail. For player ids, a word that is no plain number is an
    // invalid id, while a number with nobody behind it, even 99999999999, is an offline player.
    const RefusalCase cases[] = {
        // Login, maintenance and game-master checks come first, for every word but help.
        {Setup::Nothing, "/r start Foo 0", notLogged, 0},
        {Setup::Nothing, "/r nonsense", notLogged, 0},
        {Setup::Nothing, "/r go", maintenance, 1, 0, true},
        {Setup::Nothing, "/r  go", notGm},  // the empty sub-command word
        {Setup::Nothing, "/r nonsense", notGm},
        {Setup::Nothing, "/r Start Foo 0", notGm},
        {Setup::Nothing, "/r admin", notGm},
        {Setup::Nothing, "/r b", notGm},
        {Setup::Nothing, "/r cp", notGm},
        {Setup::Nothing, "/r nonsense", noSuchCommand, 1, 1},
        {Setup::Nothing, "/r  go", noSuchCommand, 1, 1, true},
        // start
        {Setup::BuildMode, "/r start Foo 0", buildMode},
        {Setup::OwnEvent, "/r s Foo 0", alreadyCreated},
        {Setup::JoinedEvent, "/r start", alreadyCreated},
        {Setup::Nothing, "/r start Nope 0", noTrack},
        {Setup::Nothing, "/r start foo 0", noTrack},
        {Setup::Nothing, "/r start Foo 3", noLevel},
        {Setup::Nothing, "/r start Foo -2", noLevel},
        {Setup::Nothing, "/r start Foo 99999999999", noLevel},
        {Setup::NoTracks, "/r start", noTracks},
        {Setup::Nothing, "/r start Nope", noTrack},
        // go
        {Setup::BuildMode, "/r go", buildMode},
        {Setup::Nothing, "/r go", notInEvent},
        {Setup::JoinedEvent, "/r g", notCreator},
        {Setup::OwnEventCountingDown, "/r go", started},
        {Setup::OwnEventStarted, "/r go now", started},
        // event
        {Setup::BuildMode, "/r e", buildMode},
        // join
        {Setup::BuildMode, "/r join 2", buildMode},
        {Setup::OwnEvent, "/r join 2", alreadyJoined},
        {Setup::Nothing, "/r join", joinUsage},
        {Setup::Nothing, "/r j -2", badId},
        {Setup::Nothing, "/r j abc", badId},
        {Setup::Nothing, "/r j ", badId},
        {Setup::Nothing, "/r j 1.2.3", badId},
        {Setup::Nothing, "/r j +2", badId},
        {Setup::Nothing, "/r j 7", offline},
        {Setup::Nothing, "/r j 500", offline},
        {Setup::Nothing, "/r j 99999999999", offline},
        {Setup::Nothing, "/r j 3", targetIdle},
        {Setup::OthersEventStarted, "/r j 2", started},
        // leave
        {Setup::BuildMode, "/r l", buildMode},
        {Setup::Nothing, "/r leave", notInEvent},
        {Setup::Nothing, "/r leave_cause_of_admin", notInEvent},
        {Setup::OwnEventCountingDown, "/r l", countingDown},
        {Setup::JoinedEventCountingDown, "/r leave", countingDown},
        // view
        {Setup::BuildMode, "/r view", buildMode},
        {Setup::Nothing, "/r v x", badId},
        {Setup::Nothing, "/r v 7", offline},
        {Setup::Nothing, "/r v 600", offline},
        // track
        {Setup::BuildMode, "/r t", buildMode},
        {Setup::NoTracks, "/r track", noTracks},
        {Setup::Nothing, "/r track Nope", noTrack},
        // game-master commands
        {Setup::OwnEvent, "/r build", racing, 1, 1},
        {Setup::BuildMode, "/r b", buildMode, 1, 1},
        {Setup::JoinedEvent, "/r confirmpos", racing, 1, 1},
        {Setup::Nothing, "/r cp", notBuilding, 1, 1},
        {Setup::BuildMode, "/r cp", noRequest, 1, 1},
    };

    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / message " + c.message);
        // The framework has already called SetUp once, so each row tears down first. An event, a
        // build mode or a cleared catalogue from the row before would otherwise change the
        // outcome.
        TearDown();
        SetUp();
        switch (c.given) {
            case Setup::Nothing:
                break;
            case Setup::BuildMode:
                // Set in the slot directly, because "/r build" is refused to a player who is no
                // game master.
                Slot(1).buildMode = true;
                break;
            case Setup::OwnEvent:
                Given(1, "/r start Foo 0");
                break;
            case Setup::OwnEventCountingDown:
                Given(1, "/r start Foo 0");
                MarkCountingDown(EventOf(1));
                break;
            case Setup::OwnEventStarted:
                Given(1, "/r start Foo 0");
                MarkStarted(EventOf(1));
                break;
            case Setup::JoinedEvent:
                // Player 2 creates the event, so player 1 is a mere participant in it.
                Given(2, "/r start Foo 0");
                Given(1, "/r join 2");
                break;
            case Setup::JoinedEventCountingDown:
                Given(2, "/r start Foo 0");
                Given(1, "/r join 2");
                MarkCountingDown(EventOf(1));
                break;
            case Setup::OthersEventStarted:
                Given(2, "/r start Foo -1");
                // Player 1 never joined, so the event has to be reached through player 2.
                MarkStarted(EventOf(2));
                break;
            case Setup::NoTracks:
                data::ClearTracks();
                break;
        }
        // These three settings come after the switch because the set-up commands themselves need a
        // logged-in player and no maintenance.
        SetPVar(1, "Kerbo_PlayerLogged", c.logged);
        SetPVar(1, "Kerbo_PlayerGameMaster", c.gameMaster);
        host::maintenanceMode = c.maintenance;
        // Cleared before the command under test, so that whatever is recorded from here on belongs
        // to it alone.
        Forget();
        const Snapshot before = State();

        EXPECT_EQ(Run(1, c.text), 1);

        EXPECT_EQ(seen, std::vector<std::string>{std::string("chat 1 ") + c.message});
        EXPECT_EQ(State(), before);
        // Besides the message, a refusal may only query a variable or a connection. This catches
        // effects on the server that State does not record.
        for (const RecordedCall& call : server_->calls) {
            EXPECT_TRUE(call.name == "GetPVarInt" || call.name == "IsPlayerConnected" ||
                        call.name == "SendClientMessage")
                << call.name;
        }
    }
}

TEST_F(RaceCommandTest, OnlyTextsWhoseFirstWordIsSlashRAreOurs) {
    // The first word has to be exactly "/r", in lower case and at the very start: "/rx go" fails
    // on the longer word, " /r help" on the leading space and "/R help" on the capital.
    for (const char* text : {"/rhelp", "/race", "/rx go", "", "r help", " /r help", "/R help"}) {
        EXPECT_EQ(Run(1, text), 0) << text;
    }
    EXPECT_TRUE(server_->calls.empty());
}

TEST_F(RaceCommandTest, HelpNeedsNoLoginAndSlashRAloneShowsIt) {
    SetPVar(1, "Kerbo_PlayerLogged", 0);
    const std::string help =
        "dialog 1 5120 2 " + std::string(commands::HelpMenuText()) + "|执行|关闭";
    for (const char* text : {"/r", "/r help", "/r h", "/r h me"}) {
        Forget();
        EXPECT_EQ(Run(1, text), 1) << text;
        EXPECT_EQ(seen, std::vector<std::string>{help}) << text;
    }
    // Sixteen list lines, so that the router can map a chosen line back.
    const std::string text = commands::HelpMenuText();
    // Fifteen line breaks separate sixteen lines, so the text must not end in a break.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);
}

TEST_F(RaceCommandTest, StartWithFewerThanFourWordsActsAsTrack) {
    // "/r start" and "/r start NAME" are "/r track" and "/r track NAME": the
    // browser and the track's details, and no event is created.
    const std::pair<const char*, int> cases[] = {{"/r start", host::TrackBrowser},
                                                 {"/r s Foo", host::TrackView}};
    for (const auto& [text, dialog] : cases) {
        Forget();
        EXPECT_EQ(Run(1, text), 1);
        ASSERT_EQ(seen.size(), 1u) << text;
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the dialog's id and style and leaves its contents open.
        EXPECT_EQ(seen[0].rfind("dialog 1 " + std::to_string(dialog) + " 2 ", 0), 0u) << seen[0];
        EXPECT_TRUE(race::EventList.empty()) << text;
    }
}

TEST_F(RaceCommandTest, StartCreatesAnnouncesAndTellsTheCreatorToGo) {
    struct Case {
        const char* text;
        int level;
        const char* announcement;
    };
    // A timed level is announced with its number and the score correction for failing, while -1 is
    // announced as having no time limit and without a correction. A fifth word, as in the second
    // row, is ignored.
    const Case cases[] = {
        {"/r start Foo 1", 1,
         "chat all {00EEEE} [赛车] P1 发起了比赛 Foo (等级:L1), 挑战失败分数修正:-20, "
         "输入 /r join 1 加入比赛."},
        {"/r s Foo -1 extra", -1,
         "chat all {00EEEE} [赛车] P1 发起了比赛 Foo (等级:不限时), 输入 /r join 1 加入比赛."},
        {"/r start Foo abc", 0,  // a word that is no number reads as level 0
         "chat all {00EEEE} [赛车] P1 发起了比赛 Foo (等级:L0), 挑战失败分数修正:-20, "
         "输入 /r join 1 加入比赛."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        EXPECT_EQ(Run(1, c.text), 1);
        ASSERT_EQ(race::EventList.size(), 1u);
        const race::Event& event = *race::EventList[0];
        EXPECT_EQ(event.creator, 1);
        EXPECT_EQ(event.level, c.level);
        EXPECT_EQ(event.trackIndex, 0);
        EXPECT_EQ(Ids(event), std::vector<int>{1});
        EXPECT_EQ(EventOf(1), &event);
        EXPECT_EQ(PVar(1, "Kerbo_PlayerInEvent"), 1);
        // The broadcast comes first and the hint to the creator second; the comparison covers the
        // order and rules out further messages.
        EXPECT_EQ(seen,
                  (std::vector<std::string>{
                      c.announcement,
                      "chat 1 {00EEEE} [赛车] 当参赛选手准备好的时候, 请输入 /r go 开始比赛."}));
    }
}

TEST_F(RaceCommandTest, JoinByIdFractionOrClickDuringWaitOrCountdown) {
    Given(2, "/r start Foo 0");
    EXPECT_EQ(Run(1, "/r join 2"), 1);
    // The player already in the event is told first, and the one who joins gets a confirmation
    // afterwards.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "chat 2 {00EEEE} [赛车] P1(1) 加入了比赛.",
                        "chat 1 {00EEEE} [赛车] 您加入了一场比赛, 请等待组织者开始比赛."}));
    MarkCountingDown(EventOf(2));
    Forget();
    EXPECT_EQ(Run(3, "/r j 2.7"), 1);  // the fraction is dropped
    // Joining is still possible during the countdown, and the new player goes to the end of the
    // list: 2, 1, 3.
    EXPECT_EQ(Ids(*EventOf(2)), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(EventOf(3), EventOf(2));

    // The admin's leave is used because a plain "/r leave" is refused while the event is counting
    // down.
    Given(3, "/r leave_cause_of_admin");
    // The values are the clicking player, the clicked player and the source of the click. With
    // source 1 the callback returns 1 all the same, but player 3 stays out of the event; the same
    // click with source 0 joins it.
    EXPECT_EQ(server_->Callback("n_OnPlayerClickPlayer", {3, 2, 1}), 1);  // not a click on a list
    EXPECT_EQ(EventOf(3), nullptr);
    EXPECT_EQ(server_->Callback("n_OnPlayerClickPlayer", {3, 2, 0}), 1);
    EXPECT_EQ(EventOf(3), EventOf(2));
}

TEST_F(RaceCommandTest, IdsBeyondTheSlotTableAreOfflineWithoutAsking) {
    // 4294967297 is 2 to the power of 32 plus 1: cut to 32 bits it would be 1, an id that is
    // connected. The empty list of connection queries shows that the range is checked before the
    // server is asked.
    for (const char* text : {"/r join 500", "/r j 4294967297", "/r view 123456789"}) {
        Forget();
        Run(1, text);
        EXPECT_TRUE(server_->CallsOf("IsPlayerConnected").empty()) << text;
        EXPECT_EQ(seen, std::vector<std::string>{"chat 1 {00EEEE} [赛车] 指定玩家不在线!"});
    }
    // A click delivers the id as a number and not as text, and it meets the same limit. The
    // earlier lines are still in seen, so the newest one is taken.
    EXPECT_EQ(server_->Callback("n_OnPlayerClickPlayer", {1, 70000, 0}), 1);
    EXPECT_EQ(seen.back(), "chat 1 {00EEEE} [赛车] 指定玩家不在线!");
}

// Typed by a player, the internal leave words are unknown words: a creator
// cannot leave the others in an event nobody can start, nor skip the
// countdown refusal.
TEST_F(RaceCommandTest, TypedInternalLeaveWordsAreUnknownWords) {
    // Both kinds of player are tried because they get different answers: one who is no game master
    // is turned away before the word itself is judged.
    for (int gameMaster : {0, 1}) {
        for (const char* text :
             {"/r leave_cause_of_admin", "/r leave_cause_of_death_or_disconnect"}) {
            SCOPED_TRACE(std::string(text) + (gameMaster ? " by a GM" : ""));
            TearDown();
            SetUp();
            Given(1, "/r start Foo 0");
            Given(2, "/r join 1");
            MarkCountingDown(EventOf(1));
            SetPVar(1, "Kerbo_PlayerGameMaster", gameMaster);
            Forget();
            // Called directly, since Run would pass these words on to the internal functions.
            EXPECT_EQ(RaceCommand(1, text), 1);
            EXPECT_EQ(seen, std::vector<std::string>{
                                gameMaster ? "chat 1 {00EEEE} [赛车] 您输入的命令不存在, 请输入 /r "
                                             "help 查看赛车系统帮助."
                                           : "chat 1 {00EEEE} [赛车] 您不是GM!"});
            // The creator is still in the event, so the typed word got round neither the countdown
            // refusal nor the cancelling.
            EXPECT_EQ(Ids(*EventOf(1)), (std::vector<int>{1, 2}));
        }
    }
}

TEST_F(RaceCommandTest, AJoinerLeavingLeavesTheEventToTheOthers) {
    Given(1, "/r start Foo 0");
    Given(2, "/r join 1");
    EXPECT_EQ(Run(2, "/r l"), 1);
    // This is the whole of what is shown: the remaining player gets no message about the one who
    // left.
    EXPECT_EQ(seen, std::vector<std::string>{"chat 2 {00EEEE} [赛车] 您离开了比赛."});
    EXPECT_EQ(EventOf(2), nullptr);
    EXPECT_EQ(PVar(2, "Kerbo_PlayerInEvent"), 0);
    // Guards the next line, which follows the pointer; had the event gone with player 2, this
    // would be null.
    ASSERT_NE(EventOf(1), nullptr);
    EXPECT_EQ(Ids(*EventOf(1)), std::vector<int>{1});
}

TEST_F(RaceCommandTest, TheCreatorLeavingBeforeTheStartCancelsInReverseJoinOrder) {
    // By command while waiting, or by death during the countdown.
    for (const char* leave : {"/r leave", "/r leave_cause_of_death_or_disconnect"}) {
        SCOPED_TRACE(leave);
        TearDown();
        SetUp();
        Given(1, "/r start Foo 0");
        Given(2, "/r join 1");
        Given(3, "/r join 1");
        // Only the death case runs during the countdown, in which a typed "/r leave" would be
        // refused.
        if (std::string(leave) != "/r leave") MarkCountingDown(EventOf(1));
        EXPECT_EQ(Run(1, leave), 1);
        const char* cancel = " {00EEEE} [赛车] 赛事发起人取消了比赛, 您自动从比赛中退出了.";
        // The join order was 1, 2, 3, so player 3 is told first, then player 2, and the creator's
        // own goodbye comes last. The other two read that the race was cancelled and not that they
        // left it.
        EXPECT_EQ(seen, (std::vector<std::string>{std::string("chat 3") + cancel,
                                                  std::string("chat 2") + cancel,
                                                  "chat 1 {00EEEE} [赛车] 您离开了比赛."}));
        EXPECT_TRUE(race::EventList.empty());
        for (int id : {1, 2, 3}) {
            EXPECT_EQ(EventOf(id), nullptr);
            EXPECT_EQ(PVar(id, "Kerbo_PlayerInEvent"), 0);
        }
    }
}

TEST_F(RaceCommandTest, TheCreatorLeavingAfterTheStartOrByTheAdminCancelsNothing) {
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "admin" : "after the start");
        TearDown();
        SetUp();
        Given(1, "/r start Foo 0");
        Given(2, "/r join 1");
        // In the admin's case the event has not started. A typed leave by its creator would cancel
        // it at this point, so the admin's leave alone makes the difference.
        if (!admin) MarkStarted(EventOf(1));
        EXPECT_EQ(Run(1, admin ? "/r leave_cause_of_admin" : "/r leave"), 1);
        EXPECT_EQ(seen, std::vector<std::string>{"chat 1 {00EEEE} [赛车] 您离开了比赛."});
        ASSERT_EQ(race::EventList.size(), 1u);
        EXPECT_EQ(Ids(*race::EventList[0]), std::vector<int>{2});
        // The event keeps 1 as its creator although that player is no longer among the
        // participants, so the creator cannot be assumed to be in the list.
        EXPECT_EQ(race::EventList[0]->creator, 1);
        EXPECT_EQ(EventOf(2), race::EventList[0].get());
    }
}

TEST_F(RaceCommandTest, InternalLeavesPassTheLoginAndMaintenanceChecks) {
    // The forced end and a death take out a logged-out player and, under
    // maintenance, a player who is no game master.
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "admin" : "death");
        TearDown();
        SetUp();
        Given(2, "/r start Foo 0");
        Given(1, "/r join 2");
        // Each pass trips one check: the death case has a logged-out player and no maintenance,
        // the admin case a logged-in player under maintenance. Both are set after the join, which
        // would be refused otherwise.
        SetPVar(1, "Kerbo_PlayerLogged", admin ? 1 : 0);
        host::maintenanceMode = admin;
        EXPECT_EQ(
            Run(1, admin ? "/r leave_cause_of_admin" : "/r leave_cause_of_death_or_disconnect"), 1);
        EXPECT_EQ(seen, std::vector<std::string>{"chat 1 {00EEEE} [赛车] 您离开了比赛."});
        EXPECT_EQ(EventOf(1), nullptr);
        EXPECT_EQ(PVar(1, "Kerbo_PlayerInEvent"), 0);
    }
}

TEST_F(RaceCommandTest, DeathAndDisconnectLeaveThroughTheInternalWord) {
    Given(1, "/r start Foo 0");
    Given(2, "/r join 1");
    Given(3, "/r join 1");
    // The values are the player, the killer and the reason; 0xFFFF is the server's id for no
    // player.
    EXPECT_EQ(server_->Callback("n_OnPlayerDeath", {3, 0xFFFF, 0}), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"chat 3 {00EEEE} [赛车] 您离开了比赛."});
    EXPECT_EQ(Ids(*EventOf(1)), (std::vector<int>{1, 2}));
    Forget();
    EXPECT_EQ(server_->Callback("n_OnPlayerDisconnect", {2, 0}), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"chat 2 {00EEEE} [赛车] 您离开了比赛."});
    EXPECT_EQ(Ids(*EventOf(1)), std::vector<int>{1});
    // A player in no event dies without a word.
    Forget();
    // Player 3 left the event with the first death, so the same callback now has nothing to leave.
    EXPECT_EQ(server_->Callback("n_OnPlayerDeath", {3, 0xFFFF, 0}), 1);
    EXPECT_TRUE(seen.empty());
}

TEST_F(RaceCommandTest, GoStartsTheCountdownOnceOnly) {
    Given(1, "/r start Foo 0");
    Given(2, "/r join 1");
    EXPECT_EQ(Run(1, "/r go"), 1);
    ASSERT_TRUE(EventOf(1)->countingDown);
    // One timer is armed for the event's countdown. The refused second "/r g" must leave the count
    // at 1, for another timer would mean a second countdown on the same event.
    EXPECT_EQ(host::Timers().Armed(), 1u);
    Forget();
    EXPECT_EQ(Run(1, "/r g"), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"chat 1 {00EEEE} [赛车] 比赛已经开始!"});
    EXPECT_EQ(host::Timers().Armed(), 1u);
}

TEST_F(RaceCommandTest, ViewAndGameMasterCommandsOpenTheirDialogs) {
    SetPVar(1, "Kerbo_PlayerGameMaster", 1);
    // A player's own id in "/r v 1" opens the same dialog as "/r view" without one, while another
    // id opens the view of somebody else's career.
    const std::pair<const char*, int> cases[] = {
        {"/r view", host::CareerViewOwn}, {"/r v 2", host::CareerViewOther},
        {"/r v 1", host::CareerViewOwn},  {"/r e", host::EventListView},
        {"/r t", host::TrackBrowser},     {"/r t Foo", host::TrackView},
        {"/r admin", host::AdminPanel},   {"/r a", host::AdminPanel},
    };
    for (const auto& [text, dialog] : cases) {
        Forget();
        EXPECT_EQ(Run(1, text), 1) << text;
        // Exactly one line also means that no chat message came along with the dialog.
        ASSERT_EQ(seen.size(), 1u) << text;
        EXPECT_EQ(seen[0].rfind("dialog 1 " + std::to_string(dialog) + " ", 0), 0u) << seen[0];
    }
    // Build mode is the editor's: the command passes its checks without a refusal.
    Forget();
    EXPECT_EQ(Run(1, "/r build"), 1);
    // Refusals are chat lines, so anything else the editor may show is accepted here.
    for (const std::string& line : seen) EXPECT_NE(line.rfind("chat", 0), 0u) << line;
}

TEST(IsNumberTextTest, DigitsWithAtMostOnePointAfterAnAllowedSign) {
    struct Case {
        const char* text;
        bool allowNegative;
        bool expected;
    };
    // Each row gives the text, whether a minus is allowed, and the verdict. The minus counts only
    // in first place and only when allowed; a plus, an exponent or a space fails either way. Size
    // plays no part, so 99999999999 is a number although it does not fit in 32 bits, and a command
    // has to deal with the range itself.
    const Case cases[] = {
        {"12", false, true},     {"0", false, true},    {".5", false, true},
        {"7.", false, true},     {"0.", false, true},   {"3.7", false, true},
        {"-3.5", true, true},    {"-0", true, true},    {"-1", false, false},
        {"-", true, false},      {"", false, false},    {"", true, false},
        {"1.2.3", false, false}, {"+4", true, false},   {"1e5", false, false},
        {"--1", true, false},    {"1-", true, false},   {" 1", false, false},
        {".", false, false},     {"12a", false, false}, {"99999999999", false, true},
        {"-.", true, false},  // a number needs a digit: "/r join ." is no player 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsNumberText(c.text, c.allowNegative), c.expected)
            << '"' << c.text << "\" allowNegative " << c.allowNegative;
    }
}

}  // namespace
}  // namespace kerbo::testing
