// What a race costs the server's thread, through the callback native the
// interface script calls, with server natives that do nothing.
//
//   BM_Race/Checkpoint   500 connected players in 100 events of 5, each
//                        passing a checkpoint every 50 ms of simulated time
//                        (timer ticks pumped every simulated millisecond):
//                        one n_OnPlayerEnterRaceCheckpoint call per iteration
//   BM_Race/Finish/Inline       the finish of a timed event's participant who
//                               sets a personal record and enters the top
//                               list: a profile save and a track save, each
//                               written on the server's thread
//   BM_Race/Finish/WriteBehind  the same finish with write-behind saves: the
//                               server's thread only hands the bytes over
//   BM_Race/FinishBurst         100 such finishes within one second (one
//                               every 10 ms of real time) with write-behind:
//                               window_p99_us is the 99th percentile of hand-
//                               over to rename done
//   BM_Race/Command/...         "/r help", "/r event", "/r view" and chat
//                               with 500 players in 100 events: save nothing
//
// All report the median and the 99th percentile of single calls
// (median_ns, p99_ns) besides Google Benchmark's mean.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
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
#include "platform/write_behind_file_system.h"
#include "plugin/callbacks.h"
#include "plugin/lifecycle.h"
#include "race/event.h"
#include "script_machine.h"
#include "store/store.h"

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

// The server keeps every player's name: a call copies it, nothing is formatted.
const std::array<std::string, kerbo::data::kPlayerSlotCount>& PlayerNames() {
    static const auto names = [] {
        std::array<std::string, kerbo::data::kPlayerSlotCount> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "Player%03d", static_cast<int>(i));
            made[i] = name;
        }
        return made;
    }();
    return names;
}

cell NativeGetPlayerName(Amx* amx, const cell* params) {
    const auto id = static_cast<std::size_t>(params[1]);
    const char* name = id < PlayerNames().size() ? PlayerNames()[id].c_str() : "";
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
        kerbo::host::SetHostLog(nullptr);  // no console: the lines are dropped
        kerbo::hostsim::ScriptOptions options;
        options.name = "interface";
        options.publics = {kerbo::plugin::kInterfacePublic};
        // Room for the list of 100 events (about 8,000 cells): a server with
        // that many events gives its interface script a larger heap
        // (#pragma dynamic), and the dialog is then really sent.
        options.heapCells = 16384;
        for (int i = 0; i < kerbo::host::kNativeCount; ++i) {
            options.nativeNames.push_back(
                kerbo::host::NativeName(static_cast<kerbo::host::NativeId>(i)));
        }
        for (const kerbo::abi::NativeInfo* n = kerbo::plugin::CallbackNatives(); n->name; ++n) {
            options.nativeNames.push_back(n->name);
        }
        script = std::make_unique<kerbo::hostsim::Script>(options);
        for (int i = 0; i < kerbo::host::kNativeCount; ++i) {
            script->bindNative(kerbo::host::NativeName(static_cast<kerbo::host::NativeId>(i)),
                               NativeDoesNothing);
        }
        script->bindNative("GetPlayerName", NativeGetPlayerName);
        script->bindNative("GetPlayerPos", NativeGetPlayerPos);
        script->bindNative("IsPlayerInRaceCheckpoint", NativeIsNotInCheckpoint);
        kerbo::host::AmxExports = kerbo::hostsim::AmxExportTable();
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
    // A callback native with a text argument (the player's id first).
    void WithText(const char* native, int playerid, const std::string& text) {
        const cell at = script->pushText(text);
        cell result = 0;
        script->callNative(native, {playerid, at}, &result);
        script->releaseTo(at);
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
    std::unique_ptr<kerbo::hostsim::Script> script;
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

// The checkpoint the player's racer makes for, in the player's event.
std::int32_t& Progress(int playerid) {
    kerbo::race::Event* event = kerbo::race::EventOfPlayer(playerid);
    if (event == nullptr) std::abort();
    kerbo::race::Participant* racer = kerbo::race::FindParticipant(*event, playerid);
    if (racer == nullptr) std::abort();
    return racer->checkpoint;
}

void ResetWorld(int players) {
    while (!kerbo::race::EventList.empty()) {
        kerbo::race::Event& event = *kerbo::race::EventList.front();
        while (!event.participants.empty()) {
            const int p = event.participants.front().playerid;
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
        std::int32_t& progress = Progress(playerid);
        if (progress >= kRaceCheckpoints - 2) progress = 0;  // lap
        server.AdvanceTo(server.clock.micros + step);

        const double begin = NowNanoseconds();
        server.Checkpoint(playerid);
        const double end = NowNanoseconds();
        if (samples.size() < samples.capacity()) samples.push_back(end - begin);
    }
    if (kerbo::race::EventCount() != kPlayers / kEventSize) state.SkipWithError("events ended");
    if (Progress(0) == 0) state.SkipWithError("no progress");
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_Race_Checkpoint)->Name("BM_Race/Checkpoint")->Unit(benchmark::kMicrosecond);

// Profiles count as loaded (only a loaded profile is saved).
void MarkProfilesLoaded(int players) {
    for (int p = 0; p < players; ++p) kerbo::data::PlayerSlotTable[p].profileLoaded = true;
}

// A fresh event of five whose first participant is at the finish, with a
// top list it will enter and a profile without this track.
void PrepareFinish(Server& server) {
    ResetWorld(kEventSize);
    kerbo::data::AppendTrack(MakeTrack("Short", 2));
    MarkProfilesLoaded(kEventSize);
    StartEvents(server, 0, 0, 1, kEventSize);
    Progress(0) = 1;
    server.AdvanceTo(server.clock.micros + 30'000'000);
}

void RunFinishes(benchmark::State& state, bool writeBehind) {
    Server& server = TheServer();
    ResetWorld(kerbo::data::kPlayerSlotCount);
    kerbo::data::AppendTrack(MakeTrack("Short", 2));
    if (!kerbo::store::SaveTrack("Short", kerbo::store::TrackChange::kEdited)) std::abort();
    if (writeBehind) kerbo::platform::StartWriteBehind();
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        if (writeBehind) kerbo::platform::ActiveWriteBehind()->Drain();
        PrepareFinish(server);
        state.ResumeTiming();

        const double begin = NowNanoseconds();
        server.Checkpoint(0);
        samples.push_back(NowNanoseconds() - begin);
        if (kerbo::race::EventOfPlayer(0) != nullptr) state.SkipWithError("no finish");
    }
    kerbo::platform::StopWriteBehind();
    ReportPercentiles(state, samples);
}

void BM_Race_Finish_Inline(benchmark::State& state) { RunFinishes(state, false); }
// Fixed iteration counts: each finish needs an untimed set-up of simulated
// seconds, which a time-based count would repeat tens of thousands of times.
BENCHMARK(BM_Race_Finish_Inline)
    ->Name("BM_Race/Finish/Inline")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

void BM_Race_Finish_WriteBehind(benchmark::State& state) { RunFinishes(state, true); }
BENCHMARK(BM_Race_Finish_WriteBehind)
    ->Name("BM_Race/Finish/WriteBehind")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

void SleepUntil(double nanoseconds) {
    const double left = nanoseconds - NowNanoseconds();
    if (left <= 0) return;
    const timespec pause{static_cast<time_t>(left / 1e9), static_cast<long>(std::fmod(left, 1e9))};
    nanosleep(&pause, nullptr);
}

constexpr int kBurstFinishes = 100;

// 100 events of five, each first participant at the finish; their finishes
// come 10 ms apart.
void BM_Race_FinishBurst(benchmark::State& state) {
    Server& server = TheServer();
    std::vector<double> samples;
    std::vector<double> windows;
    std::mutex windowsLock;
    for (auto _ : state) {
        state.PauseTiming();
        ResetWorld(kerbo::data::kPlayerSlotCount);
        kerbo::data::AppendTrack(MakeTrack("Short", 2));
        if (!kerbo::store::SaveTrack("Short", kerbo::store::TrackChange::kEdited)) std::abort();
        MarkProfilesLoaded(kerbo::data::kPlayerSlotCount);
        StartEvents(server, 0, 0, kBurstFinishes, kEventSize);
        for (int e = 0; e < kBurstFinishes; ++e) {
            Progress(e * kEventSize) = 1;
        }
        server.AdvanceTo(server.clock.micros + 30'000'000);
        kerbo::platform::StartWriteBehind();
        kerbo::platform::ActiveWriteBehind()->SetWrittenObserver([&](std::int64_t micros) {
            const std::lock_guard lock(windowsLock);
            windows.push_back(static_cast<double>(micros));
        });
        state.ResumeTiming();

        const double start = NowNanoseconds();
        for (int e = 0; e < kBurstFinishes; ++e) {
            SleepUntil(start + e * 10e6);
            const double begin = NowNanoseconds();
            server.Checkpoint(e * kEventSize);
            samples.push_back(NowNanoseconds() - begin);
        }
        kerbo::platform::StopWriteBehind();  // drains
    }
    ReportPercentiles(state, samples);
    if (!windows.empty()) {
        std::sort(windows.begin(), windows.end());
        state.counters["window_median_us"] = windows[windows.size() / 2];
        state.counters["window_p99_us"] = windows[windows.size() * 99 / 100];
        state.counters["window_max_us"] = windows.back();
    }
}
BENCHMARK(BM_Race_FinishBurst)
    ->Name("BM_Race/FinishBurst")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Callbacks that save nothing, with 500 players in 100 started events.
void RunCommand(benchmark::State& state, const char* native, const std::string& text) {
    Server& server = TheServer();
    ResetWorld(kerbo::data::kPlayerSlotCount);
    kerbo::data::AppendTrack(MakeTrack("Long", kRaceCheckpoints));
    StartEvents(server, 0, 0, kPlayers / kEventSize, kEventSize);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    int next = 0;
    for (auto _ : state) {
        const int playerid = next;
        next = (next + 1) % kPlayers;
        const double begin = NowNanoseconds();
        server.WithText(native, playerid, text);
        const double end = NowNanoseconds();
        if (samples.size() < samples.capacity()) samples.push_back(end - begin);
    }
    ReportPercentiles(state, samples);
}

void BM_Race_Command_Help(benchmark::State& state) {
    RunCommand(state, "n_OnPlayerCommandText", "/r help");
}
void BM_Race_Command_Event(benchmark::State& state) {
    RunCommand(state, "n_OnPlayerCommandText", "/r event");
}
void BM_Race_Command_View(benchmark::State& state) {
    RunCommand(state, "n_OnPlayerCommandText", "/r view");
}
void BM_Race_Chat(benchmark::State& state) {
    RunCommand(state, "n_OnPlayerText", "good race everyone");
}
BENCHMARK(BM_Race_Command_Help)->Name("BM_Race/Command/help")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Race_Command_Event)->Name("BM_Race/Command/event")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Race_Command_View)->Name("BM_Race/Command/view")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Race_Chat)->Name("BM_Race/Chat")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
