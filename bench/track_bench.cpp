// What a track save and a start-up cost through the real track writer and
// catalogue scan.
//
//   BM_TrackSave/WriteTrackFile      WriteTrackFile of a track of 100
//                                    checkpoints and 200 objects
//   BM_TrackSave/SideBySide          the two in turns in one loop, each timed
//                                    (save_ms, limit_ms)
//   BM_TrackSave/KeyByKey            the same keys and values through the
//                                    platform's way of writing: for every key,
//                                    read the whole file, change it, write it
//                                    all back
//   BM_Startup/ReadBytes/...         only reading the bytes of 100 to 10,000
//                                    small or large track files (listing
//                                    included)
//   BM_Startup/Scan/...              the start-up scan of those files into
//                                    the catalogue, the I/O thread taking a
//                                    share as at the module's start-up
//   BM_Startup/ScanOneThread/...     the same on the server's thread alone
//   BM_Reload/1000_large/...         "kerbo reload tracks" of 1,000 large
//                                    tracks as the server's thread sees it:
//                                    inline, or handed to the write-behind
//                                    I/O thread and swapped in at a tick
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "data/ini_lists.h"
#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "platform/write_behind_file_system.h"
#include "store/ini/track_files.h"
#include "store/ini/track_reload.h"
#include "store/store.h"

namespace {

using kerbo::bench::IniWrite;
using kerbo::data::FormatFixed;
using kerbo::data::Track;

// Saves and start-up use directories of their own, so that the files the
// saves churn never share a directory with the ones the scan reads.
void EnterSaveServer() {
    static const kerbo::bench::ServerDirectory server;
    server.Enter();
}

// A save and its physical limit are timed one after the other in random
// order among the other benchmarks, some of which write thousands of files:
// each starts with those written out, so that neither pays for another's.
void SettleTheDisk() { ::sync(); }

std::int64_t NowNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void UseThreeLevels() {
    kerbo::data::ResetSettings();
    kerbo::data::settings.trackLevelCount = 3;
    kerbo::data::settings.trackLevelNames = {"Easy", "Normal", "Hard"};
    kerbo::host::SetHostLog(nullptr);  // no console: the lines are dropped
}

// `variant` changes every value, so that a save rewrites every line.
Track MakeTrack(const std::string& name, int checkpoints, int objects, int variant) {
    Track track;
    const float shift = static_cast<float>(variant) * 0.5f;
    track.version = 2;
    track.name = name;
    track.Description = "Bench track " + std::to_string(variant);
    track.Designer = "Builder";
    track.PlayCount = 100 + variant;
    track.Interior = variant % 2;
    track.checkpointCount = static_cast<std::uint32_t>(checkpoints);
    for (int i = 1; i <= checkpoints; ++i) {
        track.checkpoints.push_back({1500.25f + i + shift, -1200.5f - i, 13.75f + shift, 8.0f});
    }
    track.objectCount = static_cast<std::uint32_t>(objects);
    for (int i = 1; i <= objects; ++i) {
        track.objects.push_back(
            {1200 + i % 37, 1500.25f + i + shift, -1200.5f - i, 13.75f, 0, 0, 90.0f + shift, 300});
    }
    track.levelInfo.levels = {{50, 300.0f}, {80, 240.0f}, {10 + variant, 0.0f}};
    track.levelInfo.FailedScoreFix = -5 - variant;
    for (int place = 0; place < 3; ++place) {
        track.topList[place] = {"Racer" + std::to_string(place + 1), 96.5f + place + shift, 411,
                                1000.0f, 1};
    }
    return track;
}

// The keys and values WriteTrackFile writes, in its order, for the key-by-key
// writer.
std::vector<IniWrite> TrackWrites(const Track& t) {
    std::vector<IniWrite> w;
    w.push_back({"FileInfo", "Version", "2"});
    w.push_back({"TrackInfo", "Description", t.Description});
    w.push_back({"TrackInfo", "Designer", t.Designer});
    w.push_back({"TrackInfo", "PlayCount", std::to_string(t.PlayCount)});
    w.push_back({"TrackInfo", "Interior", std::to_string(t.Interior)});
    w.push_back({"CheckpointInfo", "Count", std::to_string(t.checkpointCount)});
    for (std::size_t i = 0; i < t.checkpoints.size(); ++i) {
        const auto& c = t.checkpoints[i];
        w.push_back({"CheckpointInfo", "Checkpoint" + std::to_string(i + 1),
                     FormatFixed(c.x, 6) + ',' + FormatFixed(c.y, 6) + ',' + FormatFixed(c.z, 6) +
                         ',' + FormatFixed(c.size, 6)});
    }
    w.push_back({"ObjectInfo", "Count", std::to_string(t.objectCount)});
    for (std::size_t i = 0; i < t.objects.size(); ++i) {
        const auto& o = t.objects[i];
        w.push_back({"ObjectInfo", "Object" + std::to_string(i + 1),
                     std::to_string(o.modelId) + ',' + FormatFixed(o.x, 6) + ',' +
                         FormatFixed(o.y, 6) + ',' + FormatFixed(o.z, 6) + ',' +
                         FormatFixed(o.rx, 6) + ',' + FormatFixed(o.ry, 6) + ',' +
                         FormatFixed(o.rz, 6) + ',' + FormatFixed(o.drawDistance, 6)});
    }
    std::string data;
    for (const auto& level : t.levelInfo.levels) {
        if (!data.empty()) data += '|';
        data += FormatFixed(level.timeLimit, 3) + ',' + std::to_string(level.score);
    }
    w.push_back({"LevelInfo", "Data", data});
    w.push_back({"LevelInfo", "FailedScoreFix", std::to_string(t.levelInfo.FailedScoreFix)});
    for (int place = 0; place < kerbo::data::kTopListSize; ++place) {
        const auto& e = t.topList[place];
        w.push_back({"PlayerTopInfo", std::to_string(place + 1),
                     e.name + ',' + FormatFixed(e.time, 3) + ',' + std::to_string(e.vehicleModel) +
                         ',' + FormatFixed(e.vehicleHealth, 3) + ',' + std::to_string(e.level)});
    }
    return w;
}

constexpr int kSaveCheckpoints = 100;
constexpr int kSaveObjects = 200;

// A save of a track that already has its file: every key exists, every
// value changes (the variants alternate).
void BM_TrackSave_WriteTrackFile(benchmark::State& state) {
    EnterSaveServer();
    UseThreeLevels();
    const Track variants[2] = {MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 0),
                               MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 1)};
    if (!kerbo::data::WriteTrackFile(variants[1])) std::abort();
    SettleTheDisk();
    int round = 0;
    for (auto _ : state) {
        if (!kerbo::data::WriteTrackFile(variants[round++ % 2])) std::abort();
    }
}
BENCHMARK(BM_TrackSave_WriteTrackFile)
    ->Name("BM_TrackSave/WriteTrackFile")
    ->Unit(benchmark::kMillisecond);

// The bytes WriteTrackFile writes for each variant, saved in turn (the last
// one's file and kept text stay).
std::array<std::string, 2> SavedBytes(const Track (&variants)[2]) {
    std::array<std::string, 2> bytes;
    for (int v = 0; v < 2; ++v) {
        if (!kerbo::data::WriteTrackFile(variants[v]) ||
            kerbo::platform::Files().ReadFile(kerbo::data::TrackFilePath(variants[v].name),
                                              bytes[v]) != kerbo::platform::FileStatus::kOk) {
            std::abort();
        }
    }
    return bytes;
}

// The physical limit of a save: one write + fdatasync + rename of the same
// bytes WriteTrackFile writes, through the same file system.
void BM_TrackSave_PhysicalLimit(benchmark::State& state) {
    EnterSaveServer();
    UseThreeLevels();
    const std::string path = kerbo::data::TrackFilePath("Bench");
    const Track variants[2] = {MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 0),
                               MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 1)};
    const std::array<std::string, 2> bytes = SavedBytes(variants);
    SettleTheDisk();
    int round = 0;
    for (auto _ : state) {
        if (kerbo::platform::Files().ReplaceFile(path, bytes[round++ % 2]) !=
            kerbo::platform::FileStatus::kOk) {
            std::abort();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes[0].size());
}
BENCHMARK(BM_TrackSave_PhysicalLimit)
    ->Name("BM_TrackSave/PhysicalLimit")
    ->Unit(benchmark::kMillisecond);

// The two side by side, for their ratio: every iteration saves the track
// and replaces a second file of the same directory with the same bytes,
// each timed on its own and in turns first, so that both meet the disk in
// the same moments. (Replacing the track's own file would make the next
// save read and parse it again.)
void BM_TrackSave_SideBySide(benchmark::State& state) {
    EnterSaveServer();
    UseThreeLevels();
    const Track variants[2] = {MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 0),
                               MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 1)};
    const std::string limitPath = kerbo::data::TrackFilePath("BenchLimit");
    const std::array<std::string, 2> bytes = SavedBytes(variants);
    if (kerbo::platform::Files().ReplaceFile(limitPath, bytes[1]) !=
        kerbo::platform::FileStatus::kOk) {
        std::abort();
    }
    SettleTheDisk();
    std::int64_t saveNanos = 0;
    std::int64_t limitNanos = 0;
    const auto save = [&](int v) {
        const std::int64_t start = NowNanos();
        if (!kerbo::data::WriteTrackFile(variants[v])) std::abort();
        saveNanos += NowNanos() - start;
    };
    const auto limit = [&](int v) {
        const std::int64_t start = NowNanos();
        if (kerbo::platform::Files().ReplaceFile(limitPath, bytes[v]) !=
            kerbo::platform::FileStatus::kOk) {
            std::abort();
        }
        limitNanos += NowNanos() - start;
    };
    int round = 0;
    for (auto _ : state) {
        const int v = round++ % 2;
        if (v == 0) {
            save(v);
            limit(v);
        } else {
            limit(v);
            save(v);
        }
    }
    (void)kerbo::platform::Files().RemoveFile(limitPath);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["save_ms"] = static_cast<double>(saveNanos) / 1e6 / iterations;
    state.counters["limit_ms"] = static_cast<double>(limitNanos) / 1e6 / iterations;
}
BENCHMARK(BM_TrackSave_SideBySide)
    ->Name("BM_TrackSave/SideBySide")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_TrackSave_KeyByKey(benchmark::State& state) {
    EnterSaveServer();
    UseThreeLevels();
    const Track variants[2] = {MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 0),
                               MakeTrack("Bench", kSaveCheckpoints, kSaveObjects, 1)};
    const std::vector<IniWrite> writes[2] = {TrackWrites(variants[0]), TrackWrites(variants[1])};
    const std::string path = kerbo::data::TrackFilePath("Bench");
    if (!kerbo::data::WriteTrackFile(variants[1])) std::abort();
    int round = 0;
    for (auto _ : state) {
        kerbo::bench::SaveKeyByKey(path, writes[round % 2]);
        ++round;
    }
    state.counters["keys"] = static_cast<double>(writes[0].size());
}
BENCHMARK(BM_TrackSave_KeyByKey)->Name("BM_TrackSave/KeyByKey")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Start-up: 100, 1,000 and 10,000 track files, small (12 checkpoints, 8
// objects, about 2 KB) or large (100 checkpoints, 200 objects, about 24 KB),
// written once by the track writer into a directory of their own.
//
//   BM_Startup/ReadBytes/{small,large}/N   listing and reading their bytes
//   BM_Startup/Scan/{small,large}/N        the start-up scan into the catalogue
//   BM_Startup/ScanOneThread/...           the same without the I/O thread

struct StartupShape {
    const char* name;
    int checkpoints;
    int objects;
};
constexpr StartupShape kShapes[] = {{"small", 12, 8}, {"large", 100, 200}};

// Enters (and on first use fills) the server directory of a shape and count.
void EnterStartupFiles(int shape, int files) {
    static std::map<std::pair<int, int>, std::unique_ptr<kerbo::bench::ServerDirectory>> servers;
    auto& server = servers[{shape, files}];
    UseThreeLevels();
    if (server) {
        server->Enter();
        return;
    }
    server = std::make_unique<kerbo::bench::ServerDirectory>();
    server->Enter();
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%05d", i);
        const StartupShape& s = kShapes[shape];
        if (!kerbo::data::WriteTrackFile(MakeTrack(name, s.checkpoints, s.objects, i))) {
            std::abort();
        }
    }
}

void BM_Startup_ReadBytes(benchmark::State& state) {
    const int files = static_cast<int>(state.range(1));
    EnterStartupFiles(static_cast<int>(state.range(0)), files);
    const std::string directory = "scriptfiles/Kerbo/Tracks";
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        std::string text;
        std::vector<kerbo::platform::DirectoryEntry> entries;
        (void)kerbo::platform::Files().ListDirectory(directory, entries);
        for (const auto& entry : entries) {
            if (kerbo::platform::Files().ReadFile(directory + "/" + entry.name, text) !=
                kerbo::platform::FileStatus::kOk) {
                std::abort();
            }
            bytes += text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = files;
    state.counters["bytes"] = static_cast<double>(bytes);
}

// As the module starts up: the write-behind layer running, its idle I/O
// thread taking a share of the files; or the server's thread alone.
void StartupScan(benchmark::State& state, bool withIoThread) {
    const int files = static_cast<int>(state.range(1));
    EnterStartupFiles(static_cast<int>(state.range(0)), files);
    if (withIoThread) kerbo::platform::StartWriteBehind();
    for (auto _ : state) {
        // Start-up scans into an empty catalogue: freeing the last
        // iteration's is not part of it.
        state.PauseTiming();
        kerbo::data::ClearTracks();
        state.ResumeTiming();
        kerbo::store::ScanTrackDirectory();
        if (kerbo::data::TrackCount() != files) std::abort();
    }
    if (withIoThread) kerbo::platform::StopWriteBehind();
    kerbo::data::ClearTracks();
    state.counters["files"] = files;
}

void BM_Startup_Scan(benchmark::State& state) { StartupScan(state, true); }
void BM_Startup_ScanOneThread(benchmark::State& state) { StartupScan(state, false); }

// The large 10,000 (240 MB) only with KERBO_BENCH_HUGE set.
void StartupArguments(benchmark::internal::Benchmark* b) {
    for (int shape = 0; shape < 2; ++shape) {
        for (int files : {100, 1000, 10000}) {
            if (shape == 1 && files == 10000 && !std::getenv("KERBO_BENCH_HUGE")) continue;
            b->Args({shape, files});
        }
    }
    b->ArgNames({"large", "files"});
}
BENCHMARK(BM_Startup_ReadBytes)
    ->Name("BM_Startup/ReadBytes")
    ->Apply(StartupArguments)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Scan)
    ->Name("BM_Startup/Scan")
    ->Apply(StartupArguments)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_ScanOneThread)
    ->Name("BM_Startup/ScanOneThread")
    ->Apply(StartupArguments)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Reload: the command, then a server tick every 5 ms until the catalogue is
// swapped in (write_behind:1), or the command alone, which reads everything
// itself (write_behind:0, as before the I/O thread read it).
//
//   stall_max_us   the longest single server-thread call, the command or a tick
//   swapped_ms     from the command to the swap (also the time per iteration)

std::int64_t NowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void SleepMilliseconds(int milliseconds) {
    const timespec pause{0, milliseconds * 1'000'000L};
    nanosleep(&pause, nullptr);
}

void BM_Reload(benchmark::State& state) {
    const bool writeBehind = state.range(0) != 0;
    EnterStartupFiles(1, 1000);
    kerbo::data::ClearTracks();
    kerbo::store::ScanTrackDirectory();
    if (writeBehind) kerbo::platform::StartWriteBehind();
    std::int64_t stallMax = 0;
    std::int64_t swappedTotal = 0;
    const auto serverCall = [&](auto&& call) {
        const std::int64_t start = NowMicros();
        call();
        stallMax = std::max(stallMax, NowMicros() - start);
    };
    for (auto _ : state) {
        const std::int64_t start = NowMicros();
        // The swap puts in a catalogue read into new storage.
        const kerbo::data::Track* const before = kerbo::data::TrackAt(0);
        serverCall([] { kerbo::store::ReloadTracks(); });
        while (kerbo::data::TrackAt(0) == before) {
            SleepMilliseconds(5);
            serverCall([] { kerbo::store::ActiveStore().Tick(); });
        }
        swappedTotal += NowMicros() - start;
        if (kerbo::data::TrackCount() != 1000) std::abort();
    }
    kerbo::platform::StopWriteBehind();
    kerbo::data::ClearTracks();
    state.counters["stall_max_us"] = static_cast<double>(stallMax);
    state.counters["swapped_ms"] =
        static_cast<double>(swappedTotal) / 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Reload)
    ->Name("BM_Reload/1000_large")
    ->ArgName("write_behind")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Peak memory: 1,000 large tracks in the catalogue (scanned as at the
// module's start-up) and 500 players with
// profiles (run alone: --benchmark_filter=Memory, the peak is the process's).

void BM_Memory_Peak(benchmark::State& state) {
    EnterStartupFiles(1, 1000);
    kerbo::platform::StartWriteBehind();  // as the module starts up
    for (auto _ : state) {
        // Start-up scans into an empty catalogue: freeing the last
        // iteration's is not part of it.
        state.PauseTiming();
        kerbo::data::ClearTracks();
        state.ResumeTiming();
        kerbo::store::ScanTrackDirectory();
        for (int p = 0; p < kerbo::data::kPlayerSlotCount; ++p) {
            kerbo::data::PlayerSlot& slot = kerbo::data::PlayerSlotTable[p];
            kerbo::data::ResetPlayerSlot(p);
            slot.Description = "A racer's description of some length, as players write them";
            for (int t = 0; t < 20; ++t)
                slot.EventInfo.push_back({"Track" + std::to_string(t), 90.5f});
        }
    }
    kerbo::platform::StopWriteBehind();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["tracks"] = kerbo::data::TrackCount();
}
BENCHMARK(BM_Memory_Peak)->Name("BM_Memory/Peak")->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------

// The console output, followed by the two comparisons the goals are about;
// with --benchmark_repetitions the ratio is that of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                realTimes_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* what, const std::string& slow, const std::string& fast,
                    const char* goal) const {
        const double s = Median(slow);
        const double f = Median(fast);
        if (s <= 0 || f <= 0) return;
        std::printf("%s: %.1fx (%s)\n", what, s / f, goal);
    }

private:
    double Median(const std::string& name) const {
        const auto found = realTimes_.find(name);
        if (found == realTimes_.end() || found->second.empty()) return 0;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    std::map<std::string, std::vector<double>> realTimes_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("Track save, key by key / WriteTrackFile", "BM_TrackSave/KeyByKey",
                        "BM_TrackSave/WriteTrackFile", "goal: at least 50x");
    benchmark::Shutdown();
    return 0;
}
