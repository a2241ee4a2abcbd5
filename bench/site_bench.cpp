// What `kerbo-track web SERVER -o SITE` costs for a large server, as an
// operator runs it: reading every track and profile file, building every
// page and writing the site over the one it built before.
//
//   BM_Site/Web/players:10000/tracks:1000   the command over 1,000 tracks
//                                           (top ten full) and 10,000
//                                           profiles of 20 best times each
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "commands.h"
#include "data/player_slot.h"
#include "data/profile_file.h"
#include "data/track.h"
#include "data/track_file.h"
#include "host/log.h"
#include "server_data.h"

namespace {

constexpr int kTracks = 1000;
constexpr int kPlayers = 10000;
constexpr int kBestTimesEach = 20;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) std::abort();
}

std::string PlayerName(int i) { return "Racer" + std::to_string(i); }
std::string TrackName(int i) { return "Track" + std::to_string(i); }

kerbo::data::Track MakeTrack(int i) {
    kerbo::data::Track track;
    track.version = 2;
    track.name = TrackName(i);
    track.Description = "Bench track " + std::to_string(i);
    track.Designer = PlayerName(i % kPlayers);
    track.PlayCount = 100 + i;
    track.checkpointCount = 30;
    for (int c = 1; c <= 30; ++c) {
        track.checkpoints.push_back({1500.25f + c * 10, -1200.5f - c * 7, 13.75f, 8.0f});
    }
    track.objectCount = 20;
    for (int o = 1; o <= 20; ++o) {
        track.objects.push_back({1200 + o, 1500.25f + o, -1200.5f - o, 13.75f, 0, 0, 90.0f, 300});
    }
    track.levelInfo.levels = {{50, 300.0f}, {80, 240.0f}, {100, 0.0f}};
    for (int place = 0; place < kerbo::data::kTopListSize; ++place) {
        track.topList[static_cast<std::size_t>(place)] = {PlayerName((i * 7 + place) % kPlayers),
                                                          96.5f + place, 411, 1000.0f, 1};
    }
    return track;
}

// A server directory with its settings, tracks and profiles, made once.
const kerbo::bench::ServerDirectory& Server() {
    static const kerbo::bench::ServerDirectory server;
    static const bool made = [] {
        server.Enter();
        WriteText("scriptfiles/Kerbo/Settings.ini",
                  "[FileInfo]\r\nVersion=2\r\n[TrackLevelInfo]\r\nCount=3\r\n"
                  "Data=Easy,Normal,Hard\r\n[PlayerLevelInfo]\r\nData=100,200,400,800\r\n");
        kerbo::host::SetHostLog(nullptr);  // no console: the lines are dropped
        std::vector<std::string> lines;
        if (!kerbo::track::LoadServerSettings("scriptfiles/Kerbo/Settings.ini", &lines)) {
            std::abort();
        }
        for (int i = 0; i < kTracks; ++i) {
            const kerbo::data::Track track = MakeTrack(i);
            WriteText("scriptfiles/Kerbo/Tracks/" + track.name + ".ini",
                      kerbo::data::TrackText(track, {}));
        }
        kerbo::data::PlayerSlot slot = kerbo::track::FreshPlayerSlot();
        for (int i = 0; i < kPlayers; ++i) {
            slot.TotalScore = (i * 37) % 5000;
            slot.FinishedCount = i % 300;
            slot.EventInfo.clear();
            for (int t = 0; t < kBestTimesEach; ++t) {
                slot.EventInfo.push_back({TrackName((i + t * 50) % kTracks), 90.0f + t});
            }
            WriteText(kerbo::data::ProfilePath(PlayerName(i)), kerbo::data::ProfileText(slot, {}));
        }
        return true;
    }();
    (void)made;
    return server;
}

// The command's one summary line would land among the benchmark's own.
class QuietStdout {
public:
    QuietStdout() : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

void BM_SiteWeb(benchmark::State& state) {
    Server().Enter();
    for (auto _ : state) {
        // A site is rebuilt every few minutes, never back to back: each
        // build starts with the pages of the one before on the disk.
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        const QuietStdout quiet;
        if (kerbo::track::WebCommand(".", "site", false) != 0) {
            state.SkipWithError("kerbo-track web failed");
            break;
        }
    }
}
BENCHMARK(BM_SiteWeb)
    ->Name("BM_Site/Web/players:10000/tracks:1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
