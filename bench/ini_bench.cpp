// What one logical save and a start-up cost with the in-memory INI store,
// against the platform's way of writing key by key.
//
//   BM_TrackSave/IniFile       one load, every key set, one atomic save
//   BM_TrackSave/KeyByKey      the platform's writer: for every key, read
//                              the whole file, change it, write it all back
//   BM_Startup/ReadBytes       only reading the bytes of 10,000 track files
//   BM_Startup/LoadAndRead     listing them, loading each and reading every
//                              key a track reader reads
//
// The track-shaped documents come from WriteTrackShaped / ReadTrackShaped;
// swap in the real track writer and reader there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"

namespace {

using kerbo::platform::IniFile;

// ---------------------------------------------------------------------------
// Track-shaped documents: the sections and keys of a track file, in the
// order the track writer writes them.

struct IniWrite {
    std::string section;
    std::string key;
    std::string value;
};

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

// ---------------------------------------------------------------------------
// The platform's private-profile writer, one key per call: it opens the file,
// reads all of it, finds the key (or the end of its section, or the end of
// the file), and writes the whole file back in place.

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) joined.append(part);
    return joined;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The end of the line starting at `from` (a '\r' or '\n', or the text's
// end), found with memchr as the IniFile parser finds it.
std::size_t NextLineEnd(std::string_view text, std::size_t from) {
    const char* begin = text.data() + from;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', text.size() - from));
    const std::size_t span = lf ? static_cast<std::size_t>(lf - begin) : text.size() - from;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', span));
    return from + (cr ? static_cast<std::size_t>(cr - begin) : span);
}

// Truncates and writes, as the platform does: no temporary file, no flush.
bool WriteInPlace(const std::string& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

bool WriteKeyByKey(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    std::string text;
    kerbo::platform::ReadWholeFile(path, text);  // a missing file is an empty one

    std::size_t replaceFrom = std::string::npos;  // the value part of the key's line
    std::size_t replaceTo = 0;
    std::size_t insertAt = std::string::npos;  // just past the section's last key line
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t start = 0;
    while (start < text.size() && replaceFrom == std::string::npos) {
        const std::size_t stop = NextLineEnd(text, start);
        std::size_t next = stop;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        const std::string_view line =
            TrimBlanks(std::string_view(text).substr(start, stop - start));
        if (!line.empty() && line.front() == '[') {
            if (inSection) break;  // the first section of that name is the one
            const std::size_t close = line.find(']');
            inSection = close != std::string_view::npos &&
                        SameName(TrimBlanks(line.substr(1, close - 1)), section);
            if (inSection) {
                sectionSeen = true;
                insertAt = next;
            }
        } else if (inSection && !line.empty() && line.front() != ';') {
            insertAt = next;
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos &&
                SameName(TrimBlanks(line.substr(0, equals)), key)) {
                replaceFrom = text.find('=', start) + 1;
                replaceTo = stop;
            }
        }
        start = next;
    }

    if (replaceFrom != std::string::npos) {
        text.replace(replaceFrom, replaceTo - replaceFrom, value);
    } else if (sectionSeen) {
        text.insert(insertAt, Concat({key, "=", value, "\r\n"}));
    } else {
        text += Concat({"[", section, "]\r\n", key, "=", value, "\r\n"});
    }

    return WriteInPlace(path, text);
}

// ---------------------------------------------------------------------------

class ScratchDirectory {
public:
    ScratchDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kerbo-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

constexpr int kSaveCheckpoints = 100;
constexpr int kSaveObjects = 200;

void SaveWithIniFile(const std::string& path, const std::vector<IniWrite>& writes) {
    IniFile file = IniFile::Load(path);
    for (const IniWrite& write : writes) file.Set(write.section, write.key, write.value);
    if (!file.Save(path)) std::abort();
}

void SaveKeyByKey(const std::string& path, const std::vector<IniWrite>& writes) {
    for (const IniWrite& write : writes) {
        if (!WriteKeyByKey(path, write.section, write.key, write.value)) std::abort();
    }
}

// A save of a track that already has its file: every key exists, every
// value changes (the variants alternate).
template <void (*Save)(const std::string&, const std::vector<IniWrite>&)>
void BM_TrackSave(benchmark::State& state) {
    const ScratchDirectory dir;
    const std::string path = dir.path() + "/Bench.ini";
    const std::vector<IniWrite> variants[2] = {WriteTrackShaped(kSaveCheckpoints, kSaveObjects, 0),
                                               WriteTrackShaped(kSaveCheckpoints, kSaveObjects, 1)};
    SaveWithIniFile(path, variants[1]);
    int round = 0;
    for (auto _ : state) Save(path, variants[round++ % 2]);

    std::string text;
    kerbo::platform::ReadWholeFile(path, text);
    state.counters["keys"] = static_cast<double>(variants[0].size());
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
// A server saves a file now and then. Thousands of back-to-back atomic
// replacements leave as many freshly deleted inodes, which ext4 without a
// journal skips for minutes when it allocates the next one: a cost of the
// benchmark's own making, kept small by a short run.
BENCHMARK_TEMPLATE(BM_TrackSave, SaveWithIniFile)
    ->Name("BM_TrackSave/IniFile")
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TrackSave, SaveKeyByKey)
    ->Name("BM_TrackSave/KeyByKey")
    ->Unit(benchmark::kMillisecond);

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

void BM_Startup_ReadBytes(benchmark::State& state) {
    const TrackDirectory& tracks = Tracks();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        std::string text;
        for (const std::string& path : tracks.paths) {
            if (!kerbo::platform::ReadWholeFile(path, text)) std::abort();
            bytes += text.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = kStartupFiles;
    state.counters["bytes_per_file"] = static_cast<double>(bytes) / kStartupFiles;
}
BENCHMARK(BM_Startup_ReadBytes)->Name("BM_Startup/ReadBytes")->Unit(benchmark::kMillisecond);

void BM_Startup_LoadAndRead(benchmark::State& state) {
    const TrackDirectory& tracks = Tracks();
    for (auto _ : state) {
        std::size_t seen = 0;
        int loaded = 0;
        for (const auto& entry : kerbo::platform::ListDirectory(tracks.dir.path())) {
            if (!entry.isRegularFile) continue;
            const IniFile file = IniFile::Load(tracks.dir.path() + "/" + entry.name);
            seen += ReadTrackShaped(file);
            ++loaded;
        }
        if (loaded != kStartupFiles) std::abort();
        benchmark::DoNotOptimize(seen);
    }
    state.counters["files"] = kStartupFiles;
}
BENCHMARK(BM_Startup_LoadAndRead)->Name("BM_Startup/LoadAndRead")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The console output, followed by the two comparisons the goals are about.

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration && !medianSeen_.count(run.run_name.str())) {
                realTimes_[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                realTimes_[run.run_name.str()] = run.GetAdjustedRealTime();
                medianSeen_.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* what, const std::string& slow, const std::string& fast,
                    const char* goal) const {
        const auto s = realTimes_.find(slow);
        const auto f = realTimes_.find(fast);
        if (s == realTimes_.end() || f == realTimes_.end() || f->second <= 0) return;
        std::printf("%s: %.1fx (%s)\n", what, s->second / f->second, goal);
    }

private:
    std::map<std::string, double> realTimes_;  // milliseconds, by benchmark name
    std::set<std::string> medianSeen_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("Track save, key by key / IniFile", "BM_TrackSave/KeyByKey",
                        "BM_TrackSave/IniFile", "goal: at least 50x");
    reporter.PrintRatio("Start-up, load and read / read bytes", "BM_Startup/LoadAndRead",
                        "BM_Startup/ReadBytes", "goal: at most 3x");
    benchmark::Shutdown();
    return 0;
}
