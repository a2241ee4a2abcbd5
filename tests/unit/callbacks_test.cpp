#include "plugin/callbacks.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_server.h"
#include "host/fault_guard.h"
#include "host/module_state.h"
#include "plugin/lifecycle.h"

namespace kerbo::testing {
namespace {

using abi::cell;

TEST(CallbacksTest, TheTableHas41NativesEndingWithAnEmptyEntry) {
    int count = 0;
    for (const abi::NativeInfo* n = plugin::CallbackNatives(); n->name; ++n) {
        ASSERT_NE(n->func, nullptr);
        ++count;
    }
    EXPECT_EQ(count, plugin::kCallbackNativeCount);
}

TEST(CallbacksTest, DoNothingNativesReturnOneWhateverTheirArguments) {
    FakeServer server;
    for (const char* name : {"n_OnPlayerSpawn", "n_OnGameModeInit", "n_OnPlayerUpdate",
                             "n_OnVehicleStreamOut", "n_OnPlayerKeyStateChange"}) {
        EXPECT_EQ(server.Callback(name, {}), 1) << name;
        EXPECT_EQ(server.Callback(name, {-7, 123456, 3}), 1) << name;
    }
    EXPECT_TRUE(server.calls.empty());
}

TEST(CallbacksTest, TextArgumentsAreCutToTheirBuffers) {
    FakeServer server;
    const std::string longText(1100, 'k');
    const cell text = server.PushText(longText);
    char buffer[1024];
    plugin::ReadTextArgument(server.amx(), text, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), longText.substr(0, 1023));
    char small[16];
    plugin::ReadTextArgument(server.amx(), text, small, sizeof small);
    EXPECT_EQ(std::string(small), longText.substr(0, 15));
    plugin::ReadTextArgument(server.amx(), -4096, small, sizeof small);  // bad address
    EXPECT_EQ(std::string(small), "");
}

TEST(CallbacksTest, TextsTheServerPushedThroughASignedCharArriveWhole) {
    FakeServer server;
    // The server pushes "\xD0\xA1\xC3\xF7" (a GBK name) as 0xFFFFFFD0 ...
    const std::string gbk = "\xD0\xA1\xC3\xF7 \xB1\xC8";
    const cell text = server.PushText(gbk);
    ASSERT_EQ(server.script().cells(text, 1)[0], static_cast<cell>(0xFFFFFFD0u));
    char buffer[1024];
    plugin::ReadTextArgument(server.amx(), text, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), gbk);
    // Cut to the buffer, but never in the middle of a character: the third
    // byte would be half of one.
    char small[4];
    plugin::ReadTextArgument(server.amx(), text, small, sizeof small);
    EXPECT_EQ(std::string(small), gbk.substr(0, 2));
    char five[5];
    plugin::ReadTextArgument(server.amx(), text, five, sizeof five);
    EXPECT_EQ(std::string(five), gbk.substr(0, 4));
}

TEST(CallbacksTest, EachNativeReadsItsTextsFromItsPositionsIntoItsBuffers) {
    FakeServer server;
    const std::string longText(1100, 'k');
    const std::string address(20, 'a');
    const std::string password(70, 'p');
    const cell longAt = server.PushText(longText);
    const cell addressAt = server.PushText(address);
    const cell passwordAt = server.PushText(password);
    struct Case {
        const char* native;
        std::vector<cell> args;
        std::vector<std::size_t> limits;
        std::vector<std::string> texts;
    };
    const std::string cut = longText.substr(0, 1023);
    const Case cases[] = {
        {"n_OnPlayerText", {0, longAt}, {1024}, {cut}},
        {"n_OnPlayerCommandText", {0, longAt}, {1024}, {cut}},
        {"n_OnRconCommand", {longAt}, {1024}, {cut}},
        {"n_OnRconLoginAttempt",
         {addressAt, passwordAt, 0},
         {16, 64},
         {address.substr(0, 15), password.substr(0, 63)}},
        {"n_OnDialogResponse", {0, 0x1400, 1, 2, longAt}, {1024}, {cut}},
    };
    for (const Case& c : cases) {
        server.stringReads.clear();
        server.Callback(c.native, c.args);
        std::vector<std::size_t> limits;
        std::vector<std::string> texts;
        for (const StringRead& read : server.stringReads) {
            limits.push_back(read.limit);
            texts.push_back(read.text);
        }
        EXPECT_EQ(limits, c.limits) << c.native;
        EXPECT_EQ(texts, c.texts) << c.native;
    }
}

TEST(CallbacksTest, PlayerIdsOutsideTheSlotTableDoNothing) {
    FakeServer server;
    const cell text = server.PushText("/r help");
    struct Case {
        const char* native;
        std::vector<cell> args;
        cell result;
    };
    const Case cases[] = {
        {"n_OnPlayerConnect", {500}, 1},
        {"n_OnPlayerConnect", {-1}, 1},
        {"n_OnPlayerDisconnect", {500, 0}, 1},
        {"n_OnPlayerDeath", {-1, 0, 0}, 1},
        {"n_OnPlayerCommandText", {500, text}, 0},
        {"n_OnPlayerEnterRaceCheckpoint", {1000}, 1},
        {"n_OnDialogResponse", {-5, 0x1400, 1, 0, text}, 0},
        {"n_OnPlayerClickPlayer", {500, 1, 0}, 1},
        {"n_OnPlayerEditObject", {500, 1, 3, 1, 0, 0, 0, 0, 0, 0}, 0},
        {"n_OnPlayerCommandText", {1}, 0},  // too few arguments
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server.Callback(c.native, c.args), c.result) << c.native;
    }
    EXPECT_TRUE(server.calls.empty());
}

TEST(FaultGuardTest, AHandledFaultTellsThePlayerKicksLogsAndReturnsTheGuardsResult) {
    FakeServer server;
    std::vector<std::string> texts;
    server.OnNative(host::NativeId::SendClientMessage, [&](abi::Amx* amx, const cell* params) {
        texts.push_back(FakeServer::TextAt(amx, params[3]));
        return 1;
    });
    bool after = false;
    const int result = host::RunGuarded(host::kCommandTextGuard, 7, [&] {
        fault::AbandonGuardedCall();
        after = true;
        return 5;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "{00EEEE} [赛车] 系统检测到您的游戏状态不正常, 请重新连接服务器.");
    ASSERT_EQ(server.CallsOf("Kick").size(), 1u);
    EXPECT_EQ(server.CallsOf("Kick")[0].args[0], 7);
    EXPECT_EQ(server.log,
              std::vector<std::string>{
                  "Exception raised at n_OnPlayerCommandText (line: 113) in callback."});
    EXPECT_FALSE(fault::InGuardedCall());
}

TEST(FaultGuardTest, GuardsWithoutKickOnlyLogAndNestedGuardsUnwindToTheInnermost) {
    FakeServer server;
    const int result = host::RunGuarded(host::kDisconnectGuard, 3, [&] {
        const int inner = host::RunGuarded(host::kMissionStatsGuard, 3, [] {
            fault::AbandonGuardedCall();
            return 9;
        });
        return inner + 40;
    });
    EXPECT_EQ(result, 40);
    EXPECT_TRUE(server.calls.empty());
    EXPECT_EQ(server.log, std::vector<std::string>{
                              "Exception raised at TimerMissionStats (line: 650) in Event."});
    EXPECT_EQ(host::RunGuarded(host::kDialogResponseGuard, 1, [] { return 3; }), 3);
}

}  // namespace
}  // namespace kerbo::testing
