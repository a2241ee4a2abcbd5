// What a race costs the server's thread, through the callback native the
// interface script calls, with server natives that do nothing.
//
//   BM_Race/Checkpoint   500 connected players in 100 events of 5, each
//                        passing a checkpoint every 50 ms of simulated time
//                        (timer ticks pumped every simulated millisecond):
//                        one n_OnPlayerEnterRaceCheckpoint call per iteration
//   BM_Race/Finish       the finish of a timed event's participant who sets a
//                        personal record and enters the top list: four file
//                        saves (three profile saves, one track save)
//
// Both report the median and the 99th percentile of single calls
// (median_ns, p99_ns) besides Google Benchmark's mean.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/amx_calls.h"
#include "host/invoker.h"
#include "host/log.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "plugin/callbacks.h"
#include "plugin/lifecycle.h"
#include "race/event.h"
#include "script_machine.h"

namespace {

using kerbo::abi::Amx;
using kerbo::abi::cell;

// Simulated time, in microseconds.
class SimulatedClock : public kerbo::platform::ClockSource {
public:
    std::int64_t Counter() override { return micros; }
    std::int64_t Frequency() override { return 1'000'000; }
    std::int64_t micros = 0;
};

// <chrono> does not build under the GBK execution character set.
double NowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

cell NativeDoesNothing(Amx*, const cell*) { return 1; }

cell NativeGetPlayerName(Amx* amx, const cell* params) {
    char name[24];
    std::snprintf(name, sizeof name, "Player%03d", static_cast<int>(params[1]));
    cell* phys = nullptr;
    if (kerbo::host::amx_GetAddr(amx, params[2], &phys) != kerbo::abi::kAmxErrNone) return 0;
    kerbo::host::amx_SetString(phys, name, 0, 0, static_cast<std::size_t>(params[3]));
    return 1;
}

cell NativeGetPlayerPos(Amx* amx, const cell* params) {
    for (int i = 2; i <= 4; ++i) {
        cell* phys = nullptr;
        if (kerbo::host::amx_GetAddr(amx, params[i], &phys) == kerbo::abi::kAmxErrNone) *phys = 0;
    }
    return 1;
}

cell NativeIsNotInCheckpoint(Amx*, const cell*) { return 0; }

// The interface script with every server native and the callback natives.
struct Server {
    Server() {
        directory.Enter();
        kerbo::host::SetLogSinkForTesting([](const std::string&) {});
        kerbo::host::ScriptOptions options;
        options.name = "interface";
        options.publics = {kerbo::plugin::kInterfacePublic};
        for (int i = 0; i < kerbo::host::kNativeCount; ++i) {
            options.nativeNames.push_back(
                kerbo::host::NativeName(static_cast<kerbo::host::NativeId>(i)));
        }
        for (const kerbo::abi::NativeInfo* n = kerbo::plugin::CallbackNatives(); n->name; ++n) {
            options.nativeNames.push_back(n->name);
        }
        script = std::make_unique<kerbo::host::Script>(options);
        for (int i = 0; i < kerbo::host::kNativeCount; ++i) {
            script->bindNative(kerbo::host::NativeName(static_cast<kerbo::host::NativeId>(i)),
                               NativeDoesNothing);
        }
        script->bindNative("GetPlayerName", NativeGetPlayerName);
        script->bindNative("GetPlayerPos", NativeGetPlayerPos);
        script->bindNative("IsPlayerInRaceCheckpoint", NativeIsNotInCheckpoint);
        kerbo::host::AmxExports = kerbo::host::AmxExportTable();
        kerbo::host::InterfaceScript = nullptr;
        kerbo::host::ResetNativeCache();
        kerbo::plugin::PluginAmxLoad(script->amx());
        kerbo::platform::SetClockSource(&clock);

        auto& settings = kerbo::data::settings;
        settings.trackLevelCount = 3;
        settings.trackLevelNames = {"L0", "L1", "L2"};
        settings.playerLevelThresholds = {100, 200, 300};
    }

    void Checkpoint(int playerid) {
        cell result = 0;
        script->callNative("n_OnPlayerEnterRaceCheckpoint", {playerid}, &result);
    }

    // Runs the timers due by `micros`, one simulated millisecond at a time.
    void AdvanceTo(std::int64_t micros) {
        while (clock.micros < micros) {
            clock.micros = std::min(micros, (clock.micros / 1000 + 1) * 1000);
            kerbo::plugin::PluginProcessTick();
        }
    }

    kerbo::bench::ServerDirectory directory;
    SimulatedClock clock;
    std::unique_ptr<kerbo::host::Script> script;
};

Server& TheServer() {
    static Server server;
    return server;
}

kerbo::data::Track MakeTrack(const std::string& name, int checkpoints) {
    kerbo::data::Track track;
    track.version = 2;
    track.name = name;
    track.checkpointCount = static_cast<std::uint32_t>(checkpoints);
    for (int i = 0; i < checkpoints; ++i) {
        track.checkpoints.push_back({10.0f * static_cast<float>(i), 0, 0, 8});
    }
    track.levelInfo.levels = {{100, 1.0e6f}, {50, 600.0f}, {10, 300.0f}};
    track.levelInfo.FailedScoreFix = -20;
    track.levelInfo.timedLevels = {{300.0f, 2}, {600.0f, 1}, {1.0e6f, 0}};
    return track;
}

void ResetWorld(int players) {
    while (!kerbo::race::EventList.empty()) {
        kerbo::race::Event& event = *kerbo::race::EventList.front();
        while (!event.participants.empty()) {
            const int p = event.participants.front();
            kerbo::race::RemoveFromEvent(event, p);
            kerbo::race::ClearPlayerEvent(p);
        }
        kerbo::race::DestroyEvent(event);
    }
    kerbo::host::Timers().Clear();
    kerbo::data::ClearTracks();
    for (int p = 0; p < players; ++p) kerbo::data::ResetPlayerSlot(p);
}

// Events of `size` players at level 0, counted down and started.
void StartEvents(Server& server, int trackIndex, int firstPlayer, int events, int size) {
    for (int e = 0; e < events; ++e) {
        const int creator = firstPlayer + e * size;
        kerbo::race::Event& event = kerbo::race::CreateEvent(creator, trackIndex, 0);
        for (int p = creator; p < creator + size; ++p) kerbo::race::JoinEvent(event, p);
        kerbo::race::StartEvent(event);
    }
    server.AdvanceTo(server.clock.micros + 5'000'000);
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ns"] = samples[samples.size() / 2];
    state.counters["p99_ns"] = samples[samples.size() * 99 / 100];
}

constexpr int kPlayers = 500;
constexpr int kEventSize = 5;
constexpr int kRaceCheckpoints = 1000;
constexpr std::int64_t kPassEveryMicros = 50'000;

void BM_Race_Checkpoint(benchmark::State& state) {
    Server& server = TheServer();
    ResetWorld(kerbo::data::kPlayerSlotCount);
    kerbo::data::AppendTrack(MakeTrack("Long", kRaceCheckpoints));
    StartEvents(server, 0, 0, kPlayers / kEventSize, kEventSize);

    // 500 players, each every 50 ms: one callback every 100 us.
    const std::int64_t step = kPassEveryMicros / kPlayers;
    std::vector<double> samples;
    samples.reserve(1 << 20);
    int next = 0;
    for (auto _ : state) {
        const int playerid = next;
        next = (next + 1) % kPlayers;
        kerbo::data::PlayerSlot& slot = kerbo::data::PlayerSlotTable[playerid];
        if (slot.checkpointIndex >= kRaceCheckpoints - 2) slot.checkpointIndex = 0;  // lap
        server.AdvanceTo(server.clock.micros + step);

        const double begin = NowNanoseconds();
        server.Checkpoint(playerid);
        const double end = NowNanoseconds();
        if (samples.size() < samples.capacity()) samples.push_back(end - begin);
    }
    if (kerbo::race::EventCount() != kPlayers / kEventSize) state.SkipWithError("events ended");
    if (kerbo::data::PlayerSlotTable[0].checkpointIndex == 0) state.SkipWithError("no progress");
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_Race_Checkpoint)->Name("BM_Race/Checkpoint")->Unit(benchmark::kMicrosecond);

void BM_Race_Finish(benchmark::State& state) {
    Server& server = TheServer();
    ResetWorld(kerbo::data::kPlayerSlotCount);
    kerbo::data::AppendTrack(MakeTrack("Short", 2));
    if (!kerbo::data::SaveTrack("Short")) std::abort();
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh event of five whose first participant is at the finish,
        // with a top list it will enter and a profile without this track.
        ResetWorld(kEventSize);
        kerbo::data::AppendTrack(MakeTrack("Short", 2));
        StartEvents(server, 0, 0, 1, kEventSize);
        kerbo::data::PlayerSlotTable[0].checkpointIndex = 1;
        server.AdvanceTo(server.clock.micros + 30'000'000);
        state.ResumeTiming();

        const double begin = NowNanoseconds();
        server.Checkpoint(0);
        samples.push_back(NowNanoseconds() - begin);
        if (kerbo::race::EventOfPlayer(0) != nullptr) state.SkipWithError("no finish");
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_Race_Finish)->Name("BM_Race/Finish")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
