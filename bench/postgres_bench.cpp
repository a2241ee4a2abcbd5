// What the PostgreSQL store costs, against the server bench/postgres_server.sh
// runs (fsync=on, synchronous_commit=on; its socket directory in
// KERBO_BENCH_PG_SOCKET_DIR). A finish is what the race hands the store:
// RecordFinish (with the track whose top list it entered) and SaveProfile of a
// player who sets a personal best.
//
//   BM_Postgres/Finish/Store           server-thread time of one finish's
//                                      store calls, PostgreSQL store
//   BM_Postgres/Finish/IniWriteBehind  the same calls on the INI store with
//                                      write-behind saves (the reference)
//   BM_Postgres/Window                 one server, 100 finishes a second for
//                                      5 s: handed to committed (p50, p99)
//   BM_Postgres/Fleet/per_server:N     20 servers (20 stores, 20 database
//                                      threads) each finishing N races a
//                                      second for 10 s against one database
//   BM_Postgres/Commits/notify:0|1     20 connections committing a finish row
//                                      as fast as they can, without and with
//                                      a NOTIFY in the transaction
//   BM_Postgres/TopTen/...             the top-ten query of a track with
//                                      100,000 finishes, and after a clear
//
// Windows are observed by polling each store's progress about every 50 us.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "host/log.h"
#include "platform/write_behind_file_system.h"
#include "store/database/database_store.h"
#include "store/ini/ini_store.h"
#include "store/postgres/connection.h"
#include "store/postgres/libpq_library.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"
#include "store/postgres/top_ten.h"
#include "store/store.h"

namespace {

using kerbo::data::PlayerSlot;
using kerbo::data::PlayerSlotTable;
using kerbo::store::Connection;
using kerbo::store::DatabaseStore;
using kerbo::store::FinishRecord;

// <chrono> does not build under the GBK execution character set.
double NowNanoseconds() {
    // The monotonic clock does not jump when the wall clock is set, so a difference of two
    // readings is a duration. A double holds whole nanoseconds exactly up to 2^53, about 104 days
    // of clock.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The pause must stay below 1,000,000,000 ns: it goes into tv_nsec whole, and nanosleep refuses a
// larger value. A signal may end the sleep early, which RunFleet tolerates because it reads the
// clock again on every pass.
void SleepNanoseconds(long nanoseconds) {
    const timespec pause{0, nanoseconds};
    nanosleep(&pause, nullptr);
}

// The store's console lines: none is expected, each one is shown.
int storeLines = 0;
// PrepareWorld installs it as the host log. Every line is counted for the `store_lines` counter,
// but only the first five since the last reset are printed, so that a failing store cannot flood
// the output.
void CountLine(const char* format, ...) {
    ++storeLines;
    if (storeLines > 5) return;
    va_list arguments;
    va_start(arguments, format);
    std::fputs("bench-postgres: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
}

// Sorts the caller's samples in place, so their order of arrival is lost. The index is rounded
// down and held to the last element: of 500 samples, percent 50 picks index 250, percent 99 picks
// 495, and 100 picks 499 instead of running past the end. No samples give 0.
double Percentile(std::vector<double>& samples, int percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * percent / 100)];
}

// ---------------------------------------------------------------------------
// A database of its own on the benchmark server, dropped at the end.

class Database {
public:
    // Ready when why() is empty.
    explicit Database(const std::string& name) : name_(name) {
        // Each step that fails leaves its reason in why_ and returns, so a half-built object still
        // exists and Ready can turn the reason into a skipped benchmark.
        const char* socketDir = std::getenv("KERBO_BENCH_PG_SOCKET_DIR");
        if (socketDir == nullptr ||
            !std::filesystem::exists(std::string(socketDir) + "/.s.PGSQL.5432")) {
            why_ = "kerbo: *** no PostgreSQL server (KERBO_BENCH_PG_SOCKET_DIR): skipped";
            return;
        }
        const kerbo::store::LibpqLoad load = kerbo::store::LoadLibpq();
        if (!load.libpq) {
            why_ = "kerbo: *** " + load.failure + ": skipped";
            return;
        }
        libpq_ = load.libpq;
        // libpq takes a host that begins with a slash as a socket directory. The database name is
        // left out because Conninfo and Admin each append their own.
        server_ = "host='" + std::string(socketDir) + "' user=kerbo";
        // A database name cannot be a parameter; this one is a constant.
        if (!Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)") ||
            !Admin("CREATE DATABASE " + name_)) {
            return;
        }
        // Set only once CREATE DATABASE has succeeded, and before the schema is made: the
        // destructor then drops the database even when connecting or migrating fails below.
        created_ = true;
        std::optional<Connection> setup = Connect();
        if (!setup) return;
        const kerbo::store::MigrationOutcome schema = kerbo::store::MigrateSchema(*setup);
        if (!schema.ok) why_ = "schema: " + schema.error;
    }
    // FORCE ends sessions still connected, which would otherwise make the drop fail. Connections
    // and stores declared after the Database in a benchmark are destroyed before this runs.
    ~Database() {
        if (created_) (void)Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& why() const { return why_; }
    const std::shared_ptr<const kerbo::store::Libpq>& libpq() const { return libpq_; }
    std::string Conninfo() const { return server_ + " dbname=" + name_; }

    // On failure the optional is empty and why() holds the reason. Success does not clear an
    // earlier reason: nothing in the class resets why_.
    std::optional<Connection> Connect() {
        kerbo::store::ConnectOutcome outcome = kerbo::store::Connect(libpq_, Conninfo());
        if (!outcome.connection) why_ = "connect: " + outcome.error;
        return std::move(outcome.connection);
    }

    // A statement that must succeed; its rows (none on failure, with why()).
    std::vector<std::vector<std::string>> Sql(Connection& connection, const std::string& sql,
                                              const std::vector<std::string>& parameters = {}) {
        // A failure replaces the previous reason and a success leaves it alone, so a caller may
        // run several statements and look at why() once at the end, as OpenServers and RunTopTen
        // do.
        kerbo::store::QueryResult result = kerbo::store::Execute(connection, sql, parameters);
        if (!result.ok) why_ = sql + ": " + result.error;
        return result.rows;
    }

private:
    // Uses a connection of its own to the `postgres` database, since PostgreSQL neither drops the
    // database a session is connected to nor creates one that must exist before it can be
    // connected to.
    bool Admin(const std::string& sql) {
        kerbo::store::ConnectOutcome admin =
            kerbo::store::Connect(libpq_, server_ + " dbname=postgres");
        if (!admin.connection) {
            why_ = "connect: " + admin.error;
            return false;
        }
        // DROP and CREATE DATABASE return no rows, so the answer comes from why_. Sql has to be
        // the left operand: it runs first and records the failure that the right operand then
        // looks for.
        return !Sql(*admin.connection, sql).empty() || why_.empty();
    }

    std::string name_;
    std::string why_;
    std::shared_ptr<const kerbo::store::Libpq> libpq_;
    std::string server_;
    bool created_ = false;
};

// ---------------------------------------------------------------------------
// The world a finish needs: tracks, players with loaded profiles.

constexpr int kLevels = 3;
// Finishes pick their track modulo this number, and both PrepareWorld and OpenServers create
// Track0 to Track49 from it, in memory and in the database.
constexpr int kTracks = 50;

// Must give the same names as the lpad expression in OpenServers, or the profiles asked for would
// have no career row: id 7 is P007 in both. The two agree up to id 999; beyond that lpad cuts to
// three characters.
std::string PlayerName(int playerid) {
    char name[16];
    std::snprintf(name, sizeof name, "P%03d", playerid);
    return name;
}

std::string TrackName(int index) { return "Track" + std::to_string(index); }

// `levels` needs kLevels entries. `timedLevels` repeats their times in ascending order, each with
// its index in `levels`: 300 belongs to levels[2], 600 to levels[1], 1.0e6 to levels[0]. Change
// the two together.
kerbo::data::Track MakeTrack(const std::string& name) {
    kerbo::data::Track track;
    track.version = 2;
    track.name = name;
    track.checkpointCount = 12;
    for (int i = 0; i < 12; ++i)
        track.checkpoints.push_back({10.0f * static_cast<float>(i), 0, 0, 8});
    track.levelInfo.levels = {{100, 1.0e6f}, {50, 600.0f}, {10, 300.0f}};
    track.levelInfo.FailedScoreFix = -20;
    track.levelInfo.timedLevels = {{300.0f, 2}, {600.0f, 1}, {1.0e6f, 0}};
    return track;
}

// Tracks, settings and player slots are global to the process, so each benchmark that uses them
// starts here to shed what the previous one left. It has to come before OpenServers, whose loaded
// profiles it would wipe.
void PrepareWorld() {
    kerbo::host::SetHostLog(CountLine);
    auto& settings = kerbo::data::settings;
    settings.trackLevelCount = kLevels;
    settings.trackLevelNames = {"L0", "L1", "L2"};
    settings.playerLevelThresholds = {100, 200, 300};
    kerbo::data::ClearTracks();
    for (int t = 0; t < kTracks; ++t) kerbo::data::AppendTrack(MakeTrack(TrackName(t)));
    for (PlayerSlot& slot : PlayerSlotTable) {
        slot = PlayerSlot{};
        // The rank counters are sized after the slot is reset, because ScoreFinish increments
        // element 0 without a check.
        slot.TrackTotalRanks.assign(kLevels, 0);
        slot.TrackRankedRanks.assign(kLevels, 0);
    }
}

// What the race changes in a career before it saves: a finish at level 0
// that is a new personal best (the heaviest profile save).
void ScoreFinish(PlayerSlot& slot, const std::string& track, float time) {
    // The first finish on a track appends an entry to EventInfo and later ones overwrite its time,
    // so the profile grows only with the number of different tracks a player has driven, not with
    // the number of finishes.
    slot.FinishedCount += 1;
    slot.TotalScore += 10;
    slot.RankedScore += 10;
    slot.TrackTotalRanks[0] += 1;
    for (kerbo::data::EventInfoEntry& best : slot.EventInfo) {
        if (best.track == track) {
            best.bestTime = time;
            return;
        }
    }
    slot.EventInfo.push_back({track, time});
}

// The store calls of one finish; the nanoseconds they took.
double Finish(kerbo::store::Store& store, int playerid, int trackIndex, float time) {
    // The career and the top list are changed before the clock starts, so the result holds just
    // the two store calls. The record points at the live track, which is why its top list must
    // already contain this finish.
    kerbo::data::Track& track = *kerbo::data::TrackAt(trackIndex);
    const std::string player = PlayerName(playerid);
    ScoreFinish(PlayerSlotTable[static_cast<std::size_t>(playerid)], track.name, time);
    track.topList[0] = {player, time, 411, 1000.0f, 0};
    // The milliseconds are cut off, not rounded: the second finish of a run, at 99.9999, is
    // recorded as 99999.
    const FinishRecord record{track.name, player,  time, static_cast<std::int64_t>(time * 1000),
                              411,        1000.0f, 0,    &track};

    const double begin = NowNanoseconds();
    store.RecordFinish(record);
    (void)store.SaveProfile(playerid, player,
                            kerbo::data::PlayerSlotTable[static_cast<std::size_t>(playerid)]);
    return NowNanoseconds() - begin;
}

// Times fall a little at every finish: each one is a personal best.
float NextTime(int finish) { return 100.0f - 0.0001f * static_cast<float>(finish % 100000); }

// ---------------------------------------------------------------------------
// Simulated servers: a PostgreSQL store each, with a journal of its own.

struct SimulatedServer {
    // Null until OpenServers has opened it; the vector is sized before any store exists.
    std::unique_ptr<DatabaseStore> store;
    // The server owns the slots from firstPlayer up to firstPlayer + players, exclusive. The
    // ranges of two servers do not overlap, so no slot is changed on behalf of two stores.
    int firstPlayer = 0;
    int players = 0;
    // Counts what the server has handed over, and through it chooses the next player, track and
    // time.
    int finishes = 0;
    // A reading on the NowNanoseconds scale, advanced by a fixed period in RunFleet.
    double nextFinish = 0;
    // (last sequence of a finish, when it was handed), oldest first.
    std::deque<std::pair<std::uint64_t, double>> waiting;
};

// Instance name, server name and journal path must differ between the stores of one run; the first
// two come from `index`, the journal from the caller. Returns null when the connection fails, with
// the reason in db.why().
std::unique_ptr<DatabaseStore> OpenStore(Database& db, int index, const std::string& journal) {
    std::optional<Connection> connection = db.Connect();
    if (!connection) return nullptr;
    kerbo::store::DatabaseStoreOptions options{{"bench-instance-" + std::to_string(index), journal},
                                               "bench-server-" + std::to_string(index),
                                               "postgresql: bench"};
    return std::make_unique<DatabaseStore>(
        std::move(options),
        kerbo::store::MakePostgresDatabase(db.libpq(), db.Conninfo(), {}, std::move(connection)),
        std::vector<kerbo::store::Change>{});
}

// Careers for every player, then each server loads its players' profiles.
bool OpenServers(Database& db, int count, const std::string& journalDir,
                 std::vector<SimulatedServer>& servers) {
    // Tracks and careers go in first, over a separate connection, so that they are there before
    // any store loads a profile.
    std::optional<Connection> setup = db.Connect();
    if (!setup) return false;
    for (int t = 0; t < kTracks; ++t) {
        db.Sql(*setup,
               "INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
               " VALUES ($1, '', '', '', '', '')",
               {TrackName(t)});
    }
    // One career for each player slot, P000 upwards: the series starts at 0 and ends one below the
    // slot count.
    db.Sql(*setup,
           "INSERT INTO careers (player, description)"
           " SELECT 'P' || lpad(g::text, 3, '0'), '' FROM generate_series(0, $1::integer - 1) g",
           {std::to_string(kerbo::data::kPlayerSlotCount)});
    if (!db.why().empty()) return false;
    // Rounded down, so slots left over by the division belong to no server. `count` must not
    // exceed the slot count: with no players, RunFleet would take a remainder by zero.
    const int players = kerbo::data::kPlayerSlotCount / count;
    servers.resize(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        SimulatedServer& server = servers[static_cast<std::size_t>(s)];
        server.store = OpenStore(db, s, journalDir + "/Store-" + std::to_string(s) + ".journal");
        if (!server.store) return false;
        server.firstPlayer = s * players;
        server.players = players;
        for (int p = server.firstPlayer; p < server.firstPlayer + players; ++p) {
            // Loads are requested on all servers before any is waited for, so the stores can work
            // on them at the same time.
            server.store->LoadProfile(p, PlayerName(p));
        }
    }
    for (SimulatedServer& server : servers) {
        // WaitIdle comes before Tick: the check below expects every profile to have reached its
        // slot once both have run. A store that does not become idle in time makes the whole
        // opening fail.
        if (!server.store->WaitIdle(30000)) return false;
        server.store->Tick();
    }
    // Runs over the slots handed out, players * count, and not the whole table, whose leftover
    // slots nobody loaded.
    for (int p = 0; p < players * count; ++p) {
        if (!PlayerSlotTable[static_cast<std::size_t>(p)].profileLoaded) return false;
    }
    return true;
}

void CloseServers(std::vector<SimulatedServer>& servers) {
    // Lets outstanding changes finish before the stores are destroyed, so that what is read from
    // the database afterwards includes them. A server without a store is skipped.
    for (SimulatedServer& server : servers) {
        if (server.store) (void)server.store->WaitIdle(60000);
    }
    servers.clear();
}

struct FleetFigures {
    std::vector<double> windows;       // ns, handed to committed
    std::vector<double> serverThread;  // ns per finish
    int handed = 0;
    int committedInTime = 0;  // committed before the run's end
    // The backlog at the first pass after the end, before the drain that follows; a load the
    // database keeps up with leaves it near 0.
    int waitingAtEnd = 0;
};

// Moves every finish whose changes are all done into the windows.
int CollectDone(SimulatedServer& server, double now, std::vector<double>& windows) {
    // Needs the sequences in `waiting` to rise from front to back, which holds because RunFleet
    // appends them as it hands them over. With 2, 4 and 6 waiting and 5 done, the first two are
    // collected and 6 stays. A window is seen only when polled, so it comes out longer than the
    // real one by up to one pass of the loop.
    const std::uint64_t done = server.store->Progress().done;
    int collected = 0;
    while (!server.waiting.empty() && server.waiting.front().first <= done) {
        windows.push_back(now - server.waiting.front().second);
        server.waiting.pop_front();
        ++collected;
    }
    return collected;
}

// Keeps RunFleet polling after its end, so that the slowest finishes also get a window instead of
// dropping out of the percentiles.
bool AnyWaiting(const std::vector<SimulatedServer>& servers) {
    return std::any_of(servers.begin(), servers.end(),
                       [](const SimulatedServer& s) { return !s.waiting.empty(); });
}

// Every server finishes `perSecond` races a second, evenly spread, for
// `seconds`; one thread plays every server's thread, ticking every 5 ms.
FleetFigures RunFleet(std::vector<SimulatedServer>& servers, int perSecond, double seconds) {
    FleetFigures figures;
    // 100 finishes a second give a period of 10,000,000 ns, or 10 ms.
    const double period = 1e9 / perSecond;
    const double start = NowNanoseconds();
    const double end = start + seconds * 1e9;
    for (std::size_t s = 0; s < servers.size(); ++s) {
        // Spreads the first finishes over one period, so that the servers do not all hand over at
        // once: 20 servers at 100 a second start 0.5 ms apart.
        servers[s].nextFinish =
            start + period * static_cast<double>(s) / static_cast<double>(servers.size());
    }
    double nextTick = start;
    while (true) {
        // Read once per pass, so that every decision about the end of the run in that pass agrees.
        const double now = NowNanoseconds();
        const bool running = now < end;
        if (!running && !AnyWaiting(servers)) break;
        if (!running && now > end + 60e9) break;  // a backlog that does not clear
        for (std::size_t s = 0; running && s < servers.size(); ++s) {
            SimulatedServer& server = servers[s];
            if (now < server.nextFinish) continue;
            // Advances from the due time and not from `now`, so a delay does not lower the rate. A
            // server 25 ms behind with a period of 10 ms finishes once in each of the next three
            // passes and is then back on schedule.
            server.nextFinish += period;
            const int playerid = server.firstPlayer + server.finishes % server.players;
            // The offset of 7 tracks per server starts each on a different track, server 3 on
            // Track21 for instance; 7 and 50 share no factor, so 20 servers get 20 distinct
            // starts.
            const int trackIndex = static_cast<int>((server.finishes + s * 7) % kTracks);
            // Taken before the store calls, so the window includes the time the server thread
            // spends in them.
            const double handedAt = NowNanoseconds();
            figures.serverThread.push_back(
                Finish(*server.store, playerid, trackIndex, NextTime(server.finishes)));
            // Progress is read after both store calls, so the sequence covers the finish and the
            // profile save, and the window closes only when both are done.
            server.waiting.emplace_back(server.store->Progress().handed, handedAt);
            ++server.finishes;
            ++figures.handed;
        }
        for (SimulatedServer& server : servers) {
            // Reads the clock afresh: `now` dates from the start of the pass, before the finishes
            // just handed over, and would make their windows negative.
            const int collected = CollectDone(server, NowNanoseconds(), figures.windows);
            if (running) figures.committedInTime += collected;
        }
        // Ticks are also counted from the due time, so a slow pass is followed by one tick per
        // pass until the 5 ms rhythm is caught up.
        if (now >= nextTick) {
            nextTick += 5e6;
            for (SimulatedServer& server : servers) server.store->Tick();
        }
        if (running) {
            SleepNanoseconds(50'000);
        } else {
            // The count is taken once: a backlog above 0 stops it from being taken again as the
            // queue drains, and a count of 0 means nothing is waiting, so the loop ends on the
            // next pass.
            if (figures.waitingAtEnd == 0) {
                for (const SimulatedServer& server : servers)
                    figures.waitingAtEnd += static_cast<int>(server.waiting.size());
            }
            // Polls less often while draining, so the windows of this tail are observed more
            // coarsely than those collected during the run.
            SleepNanoseconds(200'000);
        }
    }
    return figures;
}

// Takes the figures by mutable reference because Percentile sorts them. The maximum has its own
// guard, since dereferencing max_element of an empty vector is undefined.
void ReportWindows(benchmark::State& state, FleetFigures& figures) {
    state.counters["window_p50_us"] = Percentile(figures.windows, 50) / 1e3;
    state.counters["window_p99_us"] = Percentile(figures.windows, 99) / 1e3;
    state.counters["window_max_us"] =
        figures.windows.empty()
            ? 0
            : *std::max_element(figures.windows.begin(), figures.windows.end()) / 1e3;
    state.counters["finish_median_ns"] = Percentile(figures.serverThread, 50);
    state.counters["finish_p99_ns"] = Percentile(figures.serverThread, 99);
    state.counters["finishes"] = figures.handed;
    state.counters["waiting_at_end"] = figures.waitingAtEnd;
    state.counters["store_lines"] = storeLines;
}

// A caller that gets false must return: the benchmark has already been marked as skipped with the
// reason.
bool Ready(benchmark::State& state, const Database& db) {
    if (db.why().empty()) return true;
    static bool said = false;  // once, not once per benchmark
    if (!said) std::fprintf(stderr, "%s\n", db.why().c_str());
    said = true;
    state.SkipWithError(db.why().c_str());
    return false;
}

// ---------------------------------------------------------------------------

constexpr int kFinishIterations = 500;

void BM_Finish_Store(benchmark::State& state) {
    Database db("kerbo_bench_finish");
    if (!Ready(state, db)) return;
    // Order of declaration matters on every way out: the stores, declared last, go first, then the
    // journals they write, then the database.
    kerbo::bench::ScratchDirectory journals;
    PrepareWorld();
    std::vector<SimulatedServer> servers;
    if (!OpenServers(db, 1, journals.path(), servers) || !Ready(state, db)) {
        state.SkipWithError("the store did not open");
        return;
    }
    // With a single server, firstPlayer is 0, so the player ids used below are its own slots.
    DatabaseStore& store = *servers.front().store;
    std::vector<double> samples;
    int finish = 0;
    for (auto _ : state) {
        // The samples come from the clock inside Finish, so neither this wait nor the cost of
        // pausing the timer is in the median. The library's own time also includes the career
        // update that Finish makes first.
        state.PauseTiming();
        (void)store.WaitIdle(10000);
        store.Tick();
        state.ResumeTiming();
        // Player 0 meets only Track0 and Track25, at finishes 0, 25, 50 and so on, so each profile
        // stays at two EventInfo entries.
        samples.push_back(Finish(store, finish % 25, finish % kTracks, NextTime(finish)));
        ++finish;
    }
    // Closed before the counters are set, so that a line logged while the last finish is committed
    // still counts.
    CloseServers(servers);
    state.counters["median_ns"] = Percentile(samples, 50);
    state.counters["p99_ns"] = Percentile(samples, 99);
    state.counters["store_lines"] = storeLines;
}
// Fixed counts: every finish waits, untimed, for the one before.
BENCHMARK(BM_Finish_Store)
    ->Name("BM_Postgres/Finish/Store")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFinishIterations);

void BM_Finish_IniWriteBehind(benchmark::State& state) {
    kerbo::bench::ServerDirectory directory;
    // Entered before any track is saved, since the data files have relative paths and would
    // otherwise land in the directory the benchmark was started from.
    directory.Enter();
    PrepareWorld();
    for (int t = 0; t < kTracks; ++t) {
        // The track files are written before write-behind starts, so none of them is in the queue
        // when the timed loop begins.
        if (!kerbo::store::SaveTrack(TrackName(t), kerbo::store::TrackChange::kEdited))
            std::abort();
    }
    // No profile is read from a file here; setting the flag by hand puts the slots in the state
    // that OpenServers checks for in the PostgreSQL run.
    for (PlayerSlot& slot : PlayerSlotTable) slot.profileLoaded = true;
    kerbo::store::Store& store = kerbo::store::TheIniStore();
    kerbo::platform::StartWriteBehind();
    std::vector<double> samples;
    int finish = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the queue outside the timing, as WaitIdle does in the PostgreSQL run, so each
        // finish meets an idle writer in both.
        kerbo::platform::ActiveWriteBehind()->Drain();
        state.ResumeTiming();
        samples.push_back(Finish(store, finish % 25, finish % kTracks, NextTime(finish)));
        ++finish;
    }
    // Stopped while `directory` still exists: its destructor leaves the directory and removes the
    // files.
    kerbo::platform::StopWriteBehind();
    state.counters["median_ns"] = Percentile(samples, 50);
    state.counters["p99_ns"] = Percentile(samples, 99);
}
BENCHMARK(BM_Finish_IniWriteBehind)
    ->Name("BM_Postgres/Finish/IniWriteBehind")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFinishIterations);

// An unset or empty variable gives the fallback. Text that does not begin with a number reads as
// 0, and RunServers divides by the result, so the value has to be a positive number.
double EnvSeconds(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atof(text) : fallback;
}

void RunServers(benchmark::State& state, const char* database, int count, int perSecond,
                double seconds) {
    Database db(database);
    if (!Ready(state, db)) return;
    kerbo::bench::ScratchDirectory journals;
    PrepareWorld();
    // Gives each run its own `store_lines` figure, and its own five printed lines.
    storeLines = 0;
    std::vector<SimulatedServer> servers;
    if (!OpenServers(db, count, journals.path(), servers) || !Ready(state, db)) {
        state.SkipWithError("the stores did not open");
        return;
    }
    FleetFigures figures;
    // Each pass would replace the figures of the one before, so the callers register exactly one
    // iteration, which is the whole run.
    for (auto _ : state) figures = RunFleet(servers, perSecond, seconds);
    CloseServers(servers);
    ReportWindows(state, figures);
    // Both rates are over the length of the run without the drain. 20 servers at 100 a second hand
    // over about 2,000; a committed rate clearly below the handed one means the database fell
    // behind.
    state.counters["committed_per_s"] = figures.committedInTime / seconds;
    state.counters["handed_per_s"] = figures.handed / seconds;

    // What each finish leaves in the database (heap, indexes, TOAST).
    std::optional<Connection> read = db.Connect();
    if (!read) return;
    // The cast to float8 avoids an integer division, and greatest(1, ...) keeps an empty table
    // from dividing by zero. A failed query returns no rows, and the two counters are then left
    // out.
    const auto rows = db.Sql(*read,
                             "SELECT pg_total_relation_size('finishes')::float8 /"
                             " greatest(1, (SELECT count(*) FROM finishes)),"
                             " pg_total_relation_size('applied_changes')::float8 /"
                             " greatest(1, (SELECT count(*) FROM applied_changes))");
    if (rows.size() == 1) {
        state.counters["finish_row_bytes"] = std::atof(rows[0][0].c_str());
        state.counters["applied_change_bytes"] = std::atof(rows[0][1].c_str());
    }
}

void BM_Window(benchmark::State& state) {
    RunServers(state, "kerbo_bench_window", 1, 100, EnvSeconds("KERBO_BENCH_WINDOW_SECONDS", 5));
}
// One iteration lasts the full number of seconds; the counters carry the result, not the time per
// iteration.
BENCHMARK(BM_Window)->Name("BM_Postgres/Window")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fleet(benchmark::State& state) {
    RunServers(state, "kerbo_bench_fleet", 20, static_cast<int>(state.range(0)),
               EnvSeconds("KERBO_BENCH_FLEET_SECONDS", 10));
}
// 100 a second per server is the load asked for; the lower rates show what
// the fleet sustains.
BENCHMARK(BM_Fleet)
    ->Name("BM_Postgres/Fleet")
    ->ArgName("per_server")
    ->Arg(100)
    ->Arg(50)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 20 connections, each committing one finish row per transaction for 3 s,
// with or without a pg_notify in it (the finish's change sends one).
void BM_Commits(benchmark::State& state) {
    Database db("kerbo_bench_commits");
    if (!Ready(state, db)) return;
    const bool notify = state.range(0) != 0;
    constexpr int kConnections = 20;
    std::vector<Connection> connections;
    for (int c = 0; c < kConnections; ++c) {
        std::optional<Connection> connection = db.Connect();
        // Connect has just set why(), so Ready reports it and marks the benchmark as skipped.
        if (!connection) return (void)Ready(state, db);
        connections.push_back(std::move(*connection));
    }
    // One element per thread, written by that thread alone and summed after the joins, so no
    // atomic is needed.
    std::vector<int> commits(kConnections, 0);
    double elapsed = 0;
    for (auto _ : state) {
        // Fixed before the threads start, so that all of them stop at the same moment however late
        // each one began.
        const double end = NowNanoseconds() + 3e9;
        std::vector<std::thread> threads;
        for (int c = 0; c < kConnections; ++c) {
            // `c` is captured by value because the loop goes on changing it; the rest is captured
            // by reference and outlives the threads, which are joined within the iteration.
            threads.emplace_back([&, c] {
                Connection& connection = connections[static_cast<std::size_t>(c)];
                // Keeps the ids of the connections apart, such as c3-17 for the 18th row of
                // connection 3. The number restarts at 0 in every iteration, so a second iteration
                // would repeat ids.
                const std::string prefix = "c" + std::to_string(c) + "-";
                for (int n = 0; NowNanoseconds() < end; ++n) {
                    kerbo::store::Execute(connection, "BEGIN");
                    kerbo::store::Execute(
                        connection,
                        "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle,"
                        " health, level, server, finished_at)"
                        " VALUES ($1, 'Harbour', 'P001', 61.5, 61500, 411, 1000, 0, 'bench', "
                        "now())",
                        {prefix + std::to_string(n)});
                    // PostgreSQL delivers a notification only when its transaction commits, so
                    // part of its cost falls on the COMMIT below.
                    if (notify) {
                        kerbo::store::Execute(connection, "SELECT pg_notify('kerbo', $1)",
                                              {"top\tbench\tHarbour"});
                    }
                    if (kerbo::store::Execute(connection, "COMMIT").ok)
                        ++commits[static_cast<std::size_t>(c)];
                }
            });
        }
        const double begin = NowNanoseconds();
        for (std::thread& thread : threads) thread.join();
        // Measured up to the last join and not taken as 3 s, because a transaction begun just
        // before the deadline ends after it and is counted.
        elapsed += NowNanoseconds() - begin;
    }
    int total = 0;
    for (int count : commits) total += count;
    state.counters["commits_per_s"] = total / (elapsed / 1e9);
}
// Real time, because the main thread mostly sleeps in join and its CPU time would say little about
// the run.
BENCHMARK(BM_Commits)
    ->Name("BM_Postgres/Commits")
    ->ArgName("notify")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A track with 100,000 finishes of 500 players over 100,000 seconds;
// `clearedShare` of them (the oldest) before its top list was cleared.
void RunTopTen(benchmark::State& state, double clearedShare) {
    Database db("kerbo_bench_topten");
    if (!Ready(state, db)) return;
    std::optional<Connection> connection = db.Connect();
    if (!connection) return (void)Ready(state, db);
    constexpr int kFinishes = 100000;
    // The clear lies (1 - clearedShare) * 100,000 seconds back, and finish g lies g seconds back.
    // A share of 0.99 puts the clear 1,000 seconds ago, which leaves about the 1,000 newest
    // finishes, two for each of the 500 players; a share of 0 keeps practically all of them.
    db.Sql(*connection,
           "INSERT INTO tracks (name, document, description, designer, checkpoints, levels,"
           " top_cleared_at) VALUES ($1, '', '', '', '', '', now() - $2::float8 * interval '1 s')",
           {"Harbour", std::to_string((1.0 - clearedShare) * kFinishes)});
    db.Sql(*connection,
           "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
           " server, finished_at) SELECT 'f' || g, $1, 'P' || (g % 500), 60 + random() * 60, 0,"
           " 411, 1000, 0, 'bench', now() - g * interval '1 s'"
           " FROM generate_series(1, $2::integer) g",
           {"Harbour", std::to_string(kFinishes)});
    // Gives the planner statistics for the rows just loaded, so that its plan does not depend on
    // whether an automatic analyze happens to run during the measurement.
    db.Sql(*connection, "ANALYZE finishes");
    if (!Ready(state, db)) return;
    std::vector<double> samples;
    for (auto _ : state) {
        const double begin = NowNanoseconds();
        const kerbo::store::TopTenResult top = kerbo::store::TopTen(*connection, "Harbour");
        samples.push_back(NowNanoseconds() - begin);
        // 500 players have finishes after the clear in both variants, so anything but ten entries
        // means the query did not do the work being timed.
        if (!top.ok || top.entries.size() != 10) {
            state.SkipWithError(top.ok ? "not ten entries" : top.error.c_str());
            return;
        }
    }
    state.counters["median_ns"] = Percentile(samples, 50);
    state.counters["p99_ns"] = Percentile(samples, 99);
}

void BM_TopTen(benchmark::State& state) { RunTopTen(state, 0.0); }
// The iteration count is left to the library: the query changes nothing, so it can be repeated at
// will.
BENCHMARK(BM_TopTen)->Name("BM_Postgres/TopTen/Kept")->Unit(benchmark::kMicrosecond);
void BM_TopTen_AfterClear(benchmark::State& state) { RunTopTen(state, 0.99); }
BENCHMARK(BM_TopTen_AfterClear)
    ->Name("BM_Postgres/TopTen/AfterClear")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// All benchmarks run in one process and share its tracks, player slots and line count, which is
// why they prepare that state themselves instead of relying on their order.
BENCHMARK_MAIN();
