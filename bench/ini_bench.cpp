// What one logical save and a start-up cost with the in-memory INI store,
// against the platform's way of writing key by key.
//
//   BM_TrackSave/IniFile       one load, every key set, one atomic save
//   BM_TrackSave/KeyByKey      the platform's writer: for every key, read
//                              the whole file, change it, write it all back
//   BM_Startup/ReadBytes       only reading the bytes of 10,000 track files
//   BM_Startup/LoadAndRead     listing them, loading each and reading every
//                              key a track reader reads
//   .../Compare                the two of a pair in turn in every iteration;
//                              the counter `slower` is their ratio
//
// The track-shaped documents come from WriteTrackShaped / ReadTrackShaped;
// swap in the real track writer and reader there.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ini/ini.h"
#include "platform/file_system.h"

namespace {

using kerbo::bench::IniWrite;
using kerbo::bench::SaveKeyByKey;
using kerbo::bench::ScratchDirectory;
using kerbo::bench::WriteInPlace;
using kerbo::ini::IniFile;

// ---------------------------------------------------------------------------
// Track-shaped documents: the sections and keys of a track file, in the
// order the track writer writes them.

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// `variant` changes every value, so that a save rewrites every line.
std::vector<IniWrite> WriteTrackShaped(int checkpoints, int objects, int variant) {
    std::vector<IniWrite> writes;
    const double shift = variant * 0.5;
    writes.push_back({"FileInfo", "Version", "2"});
    writes.push_back({"TrackInfo", "Description", "Bench track " + std::to_string(variant)});
    writes.push_back({"TrackInfo", "Designer", "Builder"});
    writes.push_back({"TrackInfo", "PlayCount", std::to_string(100 + variant)});
    writes.push_back({"TrackInfo", "Interior", std::to_string(variant % 2)});
    writes.push_back({"CheckpointInfo", "Count", std::to_string(checkpoints)});
    for (int i = 1; i <= checkpoints; ++i) {
        writes.push_back({"CheckpointInfo", "Checkpoint" + std::to_string(i),
                          Fixed(1500.25 + i + shift, 6) + "," + Fixed(-1200.5 - i, 6) + "," +
                              Fixed(13.75 + shift, 6) + "," + Fixed(8.0, 6)});
    }
    writes.push_back({"ObjectInfo", "Count", std::to_string(objects)});
    for (int i = 1; i <= objects; ++i) {
        writes.push_back({"ObjectInfo", "Object" + std::to_string(i),
                          std::to_string(1200 + i % 37) + "," + Fixed(1500.25 + i + shift, 6) +
                              "," + Fixed(-1200.5 - i, 6) + "," + Fixed(13.75, 6) + "," +
                              Fixed(0.0, 6) + "," + Fixed(0.0, 6) + "," + Fixed(90.0 + shift, 6) +
                              "," + Fixed(300.0, 6)});
    }
    writes.push_back(
        {"LevelInfo", "Data", "300.000,50|240.000,80|0.000," + std::to_string(10 + variant)});
    writes.push_back({"LevelInfo", "FailedScoreFix", std::to_string(-5 - variant)});
    for (int place = 1; place <= 10; ++place) {
        writes.push_back({"PlayerTopInfo", std::to_string(place),
                          place <= 3 ? "Racer" + std::to_string(place) + "," +
                                           Fixed(95.5 + place + shift, 3) + ",411," +
                                           Fixed(1000.0, 3) + ",1"
                                     : "NULL,2147483648.000,0,0.000,0"});
    }
    return writes;
}

// Every key the track reader reads, with its buffer sizes; the sum of the
// lengths keeps the reads from being optimised away.
std::size_t ReadTrackShaped(const IniFile& file) {
    std::size_t seen = 0;
    seen += static_cast<std::size_t>(file.GetInt("FileInfo", "Version", 2));
    seen += file.GetString("TrackInfo", "Description", "", 1024).size();
    seen += file.GetString("TrackInfo", "Designer", "", 1024).size();
    seen += static_cast<std::size_t>(file.GetInt("TrackInfo", "PlayCount", 0));
    seen += static_cast<std::size_t>(file.GetInt("TrackInfo", "Interior", 0));
    const int checkpoints = file.GetInt("CheckpointInfo", "Count", 0);
    for (int i = 1; i <= checkpoints; ++i) {
        seen += file.GetString("CheckpointInfo", "Checkpoint" + std::to_string(i), "", 1024).size();
    }
    const int objects = file.GetInt("ObjectInfo", "Count", 0);
    for (int i = 1; i <= objects; ++i) {
        seen += file.GetString("ObjectInfo", "Object" + std::to_string(i), "", 1024).size();
    }
    seen += file.GetString("LevelInfo", "Data", "", 1024).size();
    seen += static_cast<std::size_t>(file.GetInt("LevelInfo", "FailedScoreFix", 0));
    for (int place = 1; place <= 10; ++place) {
        seen += file.GetString("PlayerTopInfo", std::to_string(place), "", 1024).size();
    }
    return seen;
}

constexpr int kSaveCheckpoints = 100;
constexpr int kSaveObjects = 200;

// (<chrono> does not compile under -fexec-charset=GBK: its "\u00b5s".)
double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SaveWithIniFile(const std::string& path, const std::vector<IniWrite>& writes) {
    IniFile file = IniFile::Load(path);
    for (const IniWrite& write : writes) file.Set(write.section, write.key, write.value);
    if (!file.Save(path)) std::abort();
}

// The save of a track that already has its file: every key exists and,
// the two variants alternating, every value changes.
struct TrackSave {
    ScratchDirectory dir;
    std::string path = dir.path() + "/Bench.ini";
    std::vector<IniWrite> variants[2] = {WriteTrackShaped(kSaveCheckpoints, kSaveObjects, 0),
                                         WriteTrackShaped(kSaveCheckpoints, kSaveObjects, 1)};
    int round = 0;

    TrackSave() { SaveWithIniFile(path, variants[1]); }
    const std::vector<IniWrite>& Next() { return variants[round++ % 2]; }
    void Report(benchmark::State& state) const {
        std::string text;
        (void)kerbo::platform::Files().ReadFile(path, text);
        state.counters["keys"] = static_cast<double>(variants[0].size());
        state.counters["file_bytes"] = static_cast<double>(text.size());
    }
};

void BM_TrackSave_IniFile(benchmark::State& state) {
    TrackSave save;
    for (auto _ : state) SaveWithIniFile(save.path, save.Next());
    save.Report(state);
}

void BM_TrackSave_KeyByKey(benchmark::State& state) {
    TrackSave save;
    for (auto _ : state) SaveKeyByKey(save.path, save.Next());
    save.Report(state);
}

// Both writers in turn, so that the load of the machine weighs on both
// alike: `slower` is the key-by-key time over the IniFile time.
void BM_TrackSave_Compare(benchmark::State& state) {
    constexpr int kIniFileSaves = 10;  // one IniFile save is too short to time alone
    TrackSave save;
    double keyByKey = 0;
    double iniFile = 0;
    for (auto _ : state) {
        double start = Now();
        SaveKeyByKey(save.path, save.Next());
        keyByKey += (Now() - start);
        start = Now();
        for (int i = 0; i < kIniFileSaves; ++i) SaveWithIniFile(save.path, save.Next());
        iniFile += (Now() - start) / kIniFileSaves;
    }
    save.Report(state);
    state.counters["slower"] = keyByKey / iniFile;
}

// A server saves a file now and then. Thousands of back-to-back atomic
// replacements leave as many freshly deleted inodes, which ext4 without a
// journal skips for minutes when it allocates the next one: a cost of the
// benchmark's own making, kept small by short runs.
BENCHMARK(BM_TrackSave_IniFile)
    ->Name("BM_TrackSave/IniFile")
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackSave_KeyByKey)->Name("BM_TrackSave/KeyByKey")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackSave_Compare)->Name("BM_TrackSave/Compare")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Start-up: 10,000 small track files in one directory, written once.

constexpr int kStartupFiles = 10'000;
constexpr int kStartupCheckpoints = 12;
constexpr int kStartupObjects = 8;

struct TrackDirectory {
    ScratchDirectory dir;
    std::vector<std::string> paths;

    TrackDirectory() {
        for (int i = 0; i < kStartupFiles; ++i) {
            IniFile file;
            for (const IniWrite& write :
                 WriteTrackShaped(kStartupCheckpoints, kStartupObjects, i)) {
                file.Set(write.section, write.key, write.value);
            }
            char name[32];
            std::snprintf(name, sizeof name, "/Track%05d.ini", i);
            paths.push_back(dir.path() + name);
            if (!WriteInPlace(paths.back(), file.Text())) std::abort();
        }
    }
};

const TrackDirectory& Tracks() {
    static const TrackDirectory tracks;
    return tracks;
}

// Only the bytes of every file; returns their number.
std::size_t ReadAllBytes(const TrackDirectory& tracks) {
    std::size_t bytes = 0;
    std::string text;
    for (const std::string& path : tracks.paths) {
        if (kerbo::platform::Files().ReadFile(path, text) != kerbo::platform::FileStatus::kOk) {
            std::abort();
        }
        bytes += text.size();
    }
    return bytes;
}

// What start-up does: list the directory, load every track file, read
// every key of it.
std::size_t LoadAndReadAll(const TrackDirectory& tracks) {
    std::size_t seen = 0;
    int loaded = 0;
    std::vector<kerbo::platform::DirectoryEntry> entries;
    (void)kerbo::platform::Files().ListDirectory(tracks.dir.path(), entries);
    for (const auto& entry : entries) {
        if (!entry.isRegularFile) continue;
        const IniFile file = IniFile::Load(tracks.dir.path() + "/" + entry.name);
        seen += ReadTrackShaped(file);
        ++loaded;
    }
    if (loaded != kStartupFiles) std::abort();
    return seen;
}

void BM_Startup_ReadBytes(benchmark::State& state) {
    const TrackDirectory& tracks = Tracks();
    std::size_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = ReadAllBytes(tracks));
    state.counters["files"] = kStartupFiles;
    state.counters["bytes_per_file"] = static_cast<double>(bytes) / kStartupFiles;
}

void BM_Startup_LoadAndRead(benchmark::State& state) {
    const TrackDirectory& tracks = Tracks();
    for (auto _ : state) benchmark::DoNotOptimize(LoadAndReadAll(tracks));
    state.counters["files"] = kStartupFiles;
}

// Both in turn: `slower` is the start-up time over the time to read the bytes.
void BM_Startup_Compare(benchmark::State& state) {
    const TrackDirectory& tracks = Tracks();
    double read = 0;
    double startup = 0;
    for (auto _ : state) {
        double start = Now();
        benchmark::DoNotOptimize(ReadAllBytes(tracks));
        read += (Now() - start);
        start = Now();
        benchmark::DoNotOptimize(LoadAndReadAll(tracks));
        startup += (Now() - start);
    }
    state.counters["files"] = kStartupFiles;
    state.counters["slower"] = startup / read;
}

BENCHMARK(BM_Startup_ReadBytes)->Name("BM_Startup/ReadBytes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_LoadAndRead)->Name("BM_Startup/LoadAndRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Compare)->Name("BM_Startup/Compare")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
