/*
 * Plays the admin panel as player 5, the game master, by sending dialog responses and "/r"
 * commands and comparing the recorded server calls with exact lines. Row 3 of the panel leads
 * through a confirmation to the end of all events, and row 4 switches maintenance; the two meet
 * because maintenance cannot be switched on while an event runs. The tests clear the transcript
 * between steps, so that an expectation sees just the calls of its own step. The maintenance flag
 * and the event list are globals, which the tests also read directly.
 */
#include "dialogs/admin_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/race_command.h"
#include "dialog_fixture.h"
#include "host/dialog_ids.h"
#include "host/maintenance.h"
#include "host/version.h"

namespace kerbo::testing {
namespace {

class AdminPanelTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        SetGameMaster(5, 1);
        AddTrack(MakeTrack("Foo"));
    }
    // The text is built anew on each call, so it reflects the maintenance flag at that moment:
    // call it after the response under test. As it comes from the code being tested, the literal
    // text in the first test is what pins the wording.
    std::string Panel() const {
        return "ShowPlayerDialog 5 6162 2 " + dialogs::AdminPanelText() + " 执行 关闭";
    }
};

TEST_F(AdminPanelTest, ThePanelShowsVersionBuildStampAndMaintenance) {
    // The stamp is put together from the build constants because it changes from build to build.
    const std::string stamp =
        std::string(", {FFFFFF}Build {00EEEE}") + host::kBuildDate + ", " + host::kBuildTime + "\n";
    EXPECT_EQ(dialogs::AdminPanelText(),
              "{00EE00}Tovrik's Race System 控制面板\n版本号: {00EEEE}v0.11" + stamp +
                  "{FFFFFF}维护模式: {00EEEE}否{FFFFFF}\n强制结束所有比赛\n打开/关闭维护模式");
    // The compiler's forms: "Dec  4 2012" and "23:16:28".
    EXPECT_EQ(std::string(host::kBuildDate).size(), 11u);
    EXPECT_EQ(std::string(host::kBuildTime).size(), 8u);
    host::maintenanceMode = true;
    EXPECT_NE(dialogs::AdminPanelText().find("维护模式: {00EEEE}是{FFFFFF}\n"), std::string::npos);
    // The flag is global, so it is put back by hand before the command below runs.
    host::maintenanceMode = false;

    ASSERT_EQ(commands::RaceCommand(5, "/r admin"), 1);
    EXPECT_EQ(Seen(), std::vector<std::string>{Panel()});
}

TEST_F(AdminPanelTest, InfoLinesShowThePanelAgainAndTheSecondButtonCloses) {
    // Rows count from 0 with the title as row 0, version 1 and maintenance state 2. Rows 5 and -1
    // lie outside the list and are treated like the information rows.
    for (int line : {0, 1, 2, 5, -1}) {
        transcript.clear();
        EXPECT_EQ(Respond(5, host::AdminPanel, 1, line), 1);
        EXPECT_EQ(Seen(), std::vector<std::string>{Panel()}) << line;
    }
    transcript.clear();
    // Row 4 would switch maintenance with the first button, so this shows that the button is
    // looked at before the row.
    EXPECT_EQ(Respond(5, host::AdminPanel, 0, 4), 1);
    EXPECT_TRUE(Seen().empty());
    EXPECT_FALSE(host::maintenanceMode);
}

TEST_F(AdminPanelTest, MaintenanceTogglesOnlyWhileNoEventRuns) {
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 4), 1);
    EXPECT_TRUE(host::maintenanceMode);
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{
                  "SendClientMessageToAll {00EEEE} [赛车] 系统进入维护状态, 请等待管理员维护完毕.",
                  Panel()}));
    // The comparison above would also pass with a stale text, since both sides use the same
    // function; this looks for the "yes" itself.
    EXPECT_NE(Panel().find("维护模式: {00EEEE}是"), std::string::npos);
    transcript.clear();
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 4), 1);
    EXPECT_FALSE(host::maintenanceMode);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "SendClientMessageToAll {00EEEE} [赛车] 系统维护完毕.", Panel()}));

    // A single running event is enough to refuse the switch, and the refusal goes to player 5
    // alone rather than to everyone.
    ASSERT_EQ(commands::RaceCommand(1, "/r start Foo 0"), 1);
    transcript.clear();
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 4), 1);
    EXPECT_FALSE(host::maintenanceMode);
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{
                  "SendClientMessage 5 {00EEEE} [赛车] 请先强制结束所有正在进行的赛事!", Panel()}));
}

TEST_F(AdminPanelTest, ForceEndAsksFirstAndEndsEveryEventInPlayerIdOrder) {
    // With no event to end, the confirmation is skipped and the panel comes back at once.
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 3), 1);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "SendClientMessage 5 {00EEEE} [赛车] 当前尚无正在进行的赛事.", Panel()}));

    // Two events result, one with players 3, 1 and 2 and one with player 5. Player 3 enters first,
    // so the expected order 1, 2, 3, 5 cannot come from the order of joining.
    ASSERT_EQ(commands::RaceCommand(3, "/r start Foo 0"), 1);
    ASSERT_EQ(commands::RaceCommand(1, "/r join 3"), 1);
    ASSERT_EQ(commands::RaceCommand(2, "/r join 3"), 1);
    ASSERT_EQ(commands::RaceCommand(5, "/r start Foo -1"), 1);  // the game master's own
    transcript.clear();
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 3), 1);
    EXPECT_EQ(Seen(), std::vector<std::string>{
                          "ShowPlayerDialog 5 6163 0 您确定要强制结束所有比赛吗? 是 否"});

    // "否" ends nothing.
    transcript.clear();
    // The second button leads back to the panel, and both events are still listed.
    EXPECT_EQ(Respond(5, host::ForceEndConfirm, 0, 0), 1);
    EXPECT_EQ(Seen(), std::vector<std::string>{Panel()});
    EXPECT_EQ(race::EventList.size(), 2u);

    transcript.clear();
    // The leaving messages come before the announcement to all, and the panel is shown last.
    EXPECT_EQ(Respond(5, host::ForceEndConfirm, 1, 0), 1);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "SendClientMessage 1 {00EEEE} [赛车] 您离开了比赛.",
                          "SendClientMessage 2 {00EEEE} [赛车] 您离开了比赛.",
                          "SendClientMessage 3 {00EEEE} [赛车] 您离开了比赛.",
                          "SendClientMessage 5 {00EEEE} [赛车] 您离开了比赛.",
                          "SendClientMessageToAll {00EEEE} [赛车] 管理员 P5(5) 强制结束了所有比赛.",
                          Panel()}));
    EXPECT_TRUE(race::EventList.empty());
    for (int id : {1, 2, 3, 5}) EXPECT_EQ(race::EventOfPlayer(id), nullptr) << id;

    // A confirmation after the events ended still announces.
    transcript.clear();
    EXPECT_EQ(Respond(5, host::ForceEndConfirm, 1, 0), 1);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "SendClientMessageToAll {00EEEE} [赛车] 管理员 P5(5) 强制结束了所有比赛.",
                          Panel()}));
    // And the toggle works again.
    EXPECT_EQ(Respond(5, host::AdminPanel, 1, 4), 1);
    // Maintenance is refused while an event is listed, so this also confirms that the forced end
    // left none behind.
    EXPECT_TRUE(host::maintenanceMode);
}

TEST_F(AdminPanelTest, ForgedAdminResponsesFromPlayersEndAndSwitchNothing) {
    // The running event gives the forged confirmation something to end. It also makes the empty
    // transcript telling: had row 4 got as far as the event check, player 2 would have received
    // the refusal message.
    ASSERT_EQ(commands::RaceCommand(1, "/r start Foo 0"), 1);
    transcript.clear();
    // The confirmation is sent without the panel having been opened, so its handler has to check
    // the sender's rank itself. The ignored responses still return 1.
    EXPECT_EQ(Respond(2, host::ForceEndConfirm, 1, 0), 1);
    EXPECT_EQ(Respond(2, host::AdminPanel, 1, 3), 1);
    EXPECT_EQ(Respond(2, host::AdminPanel, 1, 4), 1);
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(race::EventList.size(), 1u);
    EXPECT_FALSE(host::maintenanceMode);
}

}  // namespace
}  // namespace kerbo::testing
