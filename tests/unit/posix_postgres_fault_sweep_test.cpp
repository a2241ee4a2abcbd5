// Every call to the database of each key operation fails once, with each
// kind of fault, while the operation goes through the store as the plugin
// makes it (a race's finish and career save, the editor's saves, a reload,
// a Load, a journal left from before): whatever call fails, every change
// handed over is committed exactly once, or still in the journal, or in the
// dead-letter file with its refusal told; nothing is doubled; a read is
// answered or its failure told; and the store goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "fake_server.h"
#include "fake_store_sink.h"
#include "fault_injecting_libpq.h"
#include "plugin/module_reset.h"
#include "plugin/slot_reset.h"
#include "postgres_fixture.h"
#include "race_fixture_track.h"
#include "scratch_dir.h"
#include "store/database/change.h"
#include "store/database/database_store.h"
#include "store/database/database_thread.h"
#include "store/database/journal.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"
#include "store/postgres/top_ten.h"
#include "store/postgres/track_rows.h"
#include "store/store.h"

namespace kerbo::store {
namespace {

using testing::DatabaseFault;
using testing::FaultInjectingLibpq;
using Rows = std::vector<std::vector<std::string>>;

// Short enough for hundreds of runs, long enough for a loaded machine (a
// statement past its deadline on a slow machine is only one more outage).
constexpr Deadlines kDeadlines{400, 200};
constexpr int kWaitMilliseconds = 60000;
constexpr int kAlice = 0;
constexpr int kStoredScore = 100;  // Alice's career before each run
constexpr int kFinishScore = 10;

data::PlayerSlot& Alice() { return data::PlayerSlotTable[kAlice]; }

// What changes not in the database would still do there.
struct Unapplied {
    int finishes = 0;
    int score = 0;
    int finished = 0;
    int careerPlays = 0;
    int trackPlays = 0;
    int descriptions = 0;
    int upserts = 0;
    int renames = 0;
    int clears = 0;
    std::vector<std::string> savedTracks;  // each upsert's name
};

void Add(Unapplied& into, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        for (const Statement& s : change.statements) {
            const std::vector<std::string>& p = s.parameters;
            switch (s.kind) {
                case StatementKind::kInsertFinish:
                    ++into.finishes;
                    break;
                case StatementKind::kCareerTotals:
                    into.score += std::stoi(p[3]);
                    into.careerPlays += std::stoi(p[5]);
                    into.finished += std::stoi(p[6]);
                    into.descriptions += p[2] == "t" ? 1 : 0;
                    break;
                case StatementKind::kUpsertTrack:
                    ++into.upserts;
                    into.savedTracks.push_back(p[0]);
                    break;
                case StatementKind::kTrackPlayed:
                    ++into.trackPlays;
                    break;
                case StatementKind::kRenameTrack:
                    ++into.renames;
                    break;
                case StatementKind::kClearTopListAt:
                    ++into.clears;
                    break;
                default:
                    break;
            }
        }
    }
}

class PostgresSweep : public test_support::PostgresTest,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {
public:
    struct Operation;

    // The operations of the sweep's table (below).

    // A race of Alice's: its start (the track's play, her play count),
    // then two finishes.
    void Race() {
        data::Track& track = *data::TrackAt(data::FindTrack("Sprint"));
        track.PlayCount += 1;
        ASSERT_TRUE(store_->SaveTrack(track, store::TrackChange::kPlayed));
        ++playsHanded_;
        Alice().PlayCount += 1;
        ASSERT_TRUE(store_->SaveProfile(
            kAlice, "Alice", kerbo::data::PlayerSlotTable[static_cast<std::size_t>(kAlice)]));
        Finish(12.5f);
        Finish(11.0f);
    }
    void ProfileSave() {
        Alice().TotalScore += 5;
        Alice().PlayCount += 1;
        ASSERT_TRUE(store_->SaveProfile(
            kAlice, "Alice", kerbo::data::PlayerSlotTable[static_cast<std::size_t>(kAlice)]));
    }
    void DescriptionSave() {
        Alice().Description = "fast";
        ASSERT_TRUE(store_->SaveProfile(
            kAlice, "Alice", kerbo::data::PlayerSlotTable[static_cast<std::size_t>(kAlice)]));
    }
    void TrackSave() {
        data::Track track = *data::TrackAt(data::FindTrack("Sprint"));
        track.Description = "edited";
        data::ReplaceTrack(data::FindTrack("Sprint"), track);
        ASSERT_TRUE(store_->SaveTrack(track, store::TrackChange::kEdited));
    }
    // As the editor saves a rename: the move, then the content.
    void TrackSaveWithRename() {
        ASSERT_TRUE(store_->MoveTrack("Sprint", "Dash"));
        data::Track track = *data::TrackAt(data::FindTrack("Sprint"));
        track.name = "Dash";
        data::ReplaceTrack(data::FindTrack("Sprint"), track);
        ASSERT_TRUE(store_->SaveTrack(track, store::TrackChange::kEdited));
    }
    void TopListClear() {
        data::Track track = *data::TrackAt(data::FindTrack("Sprint"));
        track.topList.fill(data::EmptyTopEntry());
        data::ReplaceTrack(data::FindTrack("Sprint"), track);
        ASSERT_TRUE(store_->SaveTrack(track, store::TrackChange::kEditedTopCleared));
    }
    void Reload() { store_->ReloadTracks(); }
    void OneFinish() { Finish(12.5f); }
    void Nothing() {}

    // What only some operations change, as the unapplied changes say.
    void CheckDescription(const Unapplied& unapplied, const std::string& at) {
        EXPECT_EQ(Sql("SELECT count(*) FROM careers WHERE description = convert_to('fast', 'GBK')"),
                  (Rows{{unapplied.descriptions == 0 ? "1" : "0"}}))
            << at;
    }
    void CheckTrackSave(const Unapplied& unapplied, const std::string& at) {
        EXPECT_EQ(Sql("SELECT description = convert_to('edited', 'GBK') FROM tracks"),
                  (Rows{{unapplied.upserts == 0 ? "t" : "f"}}))
            << at;
    }
    void CheckRename(const Unapplied& unapplied, const std::string& at) {
        EXPECT_EQ(Sql("SELECT convert_from(name, 'GBK') FROM tracks"),
                  (Rows{{unapplied.renames == 0 ? "Dash" : "Sprint"}}))
            << at;
    }
    void CheckClear(const Unapplied& unapplied, const std::string& at) {
        const TopTenResult top = TopTen(Db(), "Sprint");
        ASSERT_TRUE(top.ok) << top.error << " " << at;
        EXPECT_EQ(top.entries.size(), unapplied.clears == 0 ? 0u : 1u) << at;
    }
    // The count line ends a reload, after the read's failure if it failed.
    void CheckReloadTold(const Unapplied&, const std::string& at) {
        EXPECT_EQ(LinesWith("tracks loaded."), 1) << at;
        EXPECT_EQ(data::TrackCount(), 1) << at;
    }

protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        faulty_ = FaultInjectingLibpq::Wrap(Libpq());
        ASSERT_NE(faulty_, nullptr);
        // Of this test alone: other builds sweep on the same machine.
        directory_ = std::filesystem::path(scratch_.path()) / "run";
        sprint_ = RowOfTrack(test_support::RaceFixtureTrack("Sprint"), "");
    }
    void TearDown() override {
        FaultInjectingLibpq::Arm(0, DatabaseFault::kLost);
        store_.reset();
        server_.reset();
        plugin::ResetModuleState();
        std::filesystem::remove_all(directory_);
        PostgresTest::TearDown();
    }

    std::string Journal() const { return (directory_ / "Store.journal").string(); }
    std::string Refused() const { return (directory_ / "Store.refused").string(); }

    // Sprint with one finish on it, and Alice's career.
    void Reset() {
        store_.reset();
        server_.reset();
        plugin::ResetModuleState();
        server_ = std::make_unique<testing::FakeServer>();
        finishesHanded_ = 0;
        playsHanded_ = 0;
        left_.clear();
        Sql("TRUNCATE finishes, careers, career_ranks, personal_bests, applied_changes, tracks");
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        const TrackRow& r = sprint_;
        DatabaseThread seed({"seed", (directory_ / "seed.journal").string()},
                            MakePostgresDatabase(Libpq(), Conninfo(), {}, std::nullopt), {});
        seed.Hand(Change{
            "{seed}",
            "seed",
            {{StatementKind::kUpsertTrack,
              {r.name, r.document, r.description, r.designer, r.interior, r.playCount,
               r.checkpoints, r.objects, r.levels, r.failedScoreFix}},
             {StatementKind::kInsertFinish,
              {"{early}", "Sprint", "Early", "30", "30000", "411", "1000", "0", "seed", "1"}},
             {StatementKind::kCareerTotals,
              {"Alice", data::kNoneText, "f", std::to_string(kStoredScore), "0", "1", "1", "0"}}}});
        ASSERT_TRUE(seed.WaitIdle(kWaitMilliseconds));
        seed.Stop(0);
        ASSERT_EQ(Sql("SELECT count(*) FROM applied_changes"), (Rows{{"1"}}));
    }

    // A journal a server left while the database was away: a finish of
    // Alice's, counted from zero.
    void LeaveJournal() {
        const std::string nowhere = "host=" + directory_.string() + " user=kerbo connect_timeout=1";
        store_ = std::make_unique<DatabaseStore>(
            DatabaseStoreOptions{{"before", Journal(), Refused()}, "test", "away"},
            MakePostgresDatabase(Libpq(), nowhere, {}, std::nullopt), std::vector<Change>{});
        Join();
        OneFinish();
        store_->Stop(0);
        store_.reset();
        data::PlayerSlotTable.fill(data::PlayerSlot{});
        left_ = ReadJournal(Journal()).changes;
        ASSERT_EQ(left_.size(), 1u) << Describe(left_);
    }

    // As the plugin's Load: the connect, the schema, the store on that
    // connection and the tracks read; false when Load refuses.
    bool Load() {
        ConnectOutcome connected = Connect(faulty_, Conninfo(), nullptr, kDeadlines);
        if (!connected.connection) return false;
        if (!MigrateSchema(*connected.connection).ok) return false;
        DatabaseThreadOptions thread{"me", Journal(), Refused()};
        thread.retryMilliseconds = 10;
        thread.retryCapMilliseconds = 40;
        store_ = std::make_unique<DatabaseStore>(
            DatabaseStoreOptions{thread, "test", "postgresql: test"},
            MakePostgresDatabase(faulty_, Conninfo(), kDeadlines, std::move(connected.connection)),
            ReadJournal(Journal()).changes);
        if (store_->LoadTracks()) return true;
        store_.reset();  // the plugin unloads
        return false;
    }

    // Alice connects: her career arrives, or its read's failure is told
    // (then, as with a file, her profile is neither loaded nor saved).
    void Join() {
        testing::FakeServer::Connect(kAlice, "Alice");
        plugin::ResetSlotOfPlayer(kAlice);
        const int failuresBefore = LinesWith("Failed to read");
        (void)store_->LoadProfile(kAlice, "Alice");
        for (int i = 0; i < 1000; ++i) {
            store_->Tick();
            if (Alice().profileLoaded || LinesWith("Failed to read") > failuresBefore) return;
            (void)store_->WaitIdle(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "Alice's career never came";
    }

    // As a race's finish does: the counters, the finish, one career save.
    void Finish(float time) {
        data::PlayerSlot& slot = Alice();
        slot.TotalScore += kFinishScore;
        slot.FinishedCount += 1;
        auto best = std::find_if(slot.EventInfo.begin(), slot.EventInfo.end(),
                                 [](const data::EventInfoEntry& e) { return e.track == "Sprint"; });
        if (best == slot.EventInfo.end()) {
            slot.EventInfo.push_back({"Sprint", time});
        } else {
            best->bestTime = std::min(best->bestTime, time);
        }
        // Entered the top list: it comes with the track it entered.
        static const data::Track sprint = [] {
            data::Track track;
            track.name = "Sprint";
            return track;
        }();
        store_->RecordFinish({"Sprint", "Alice", time, static_cast<std::int64_t>(time * 1000), 411,
                              1000.0f, 0, &sprint});
        ++finishesHanded_;
        EXPECT_EQ(
            store_->SaveProfile(kAlice, "Alice",
                                kerbo::data::PlayerSlotTable[static_cast<std::size_t>(kAlice)]),
            slot.profileLoaded);
    }

    // Until the database thread has done all it was handed and the tick
    // handed nothing more.
    void Settle() {
        for (int round = 0; round < 50; ++round) {
            ASSERT_TRUE(store_->WaitIdle(kWaitMilliseconds));
            store_->Tick();
            const DatabaseProgress progress = store_->Progress();
            if (progress.done == progress.handed) return;
        }
        FAIL() << "the store never settles";
    }

    // For a failure's message: each change's statement kinds, then what
    // the console was told.
    std::string Describe(const std::vector<Change>& changes) const {
        std::string text;
        for (const Change& change : changes) {
            text += change.id + ":";
            for (const Statement& statement : change.statements) {
                text += " " + std::to_string(static_cast<int>(statement.kind));
            }
            text += "\n";
        }
        for (const std::string& line : server_->log) text += line + "\n";
        return text;
    }

    int LinesWith(const std::string& text) const {
        return static_cast<int>(std::count_if(
            server_->log.begin(), server_->log.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // One run with the n-th call failing; whether the fault was met.
    bool RunOnce(const Operation& operation, DatabaseFault fault, int n);
    void Check(const Operation& operation, DatabaseFault fault, const std::string& at);

    std::shared_ptr<const store::Libpq> faulty_;
    test_support::ScratchDir scratch_;
    std::filesystem::path directory_;
    TrackRow sprint_;
    std::unique_ptr<testing::FakeServer> server_;
    std::unique_ptr<DatabaseStore> store_;
    int finishesHanded_ = 0;
    int playsHanded_ = 0;
    std::vector<Change> left_;  // the journal from before
    // The track saves the store told were refused, in this run.
    std::optional<testing::NotingStoreSink> told_;
};

struct PostgresSweep::Operation {
    const char* name;
    void (PostgresSweep::*act)();
    void (PostgresSweep::*check)(const Unapplied&, const std::string&) = nullptr;
    bool fromLoad = false;     // the Load and Alice's connect meet the fault too
    bool fromJournal = false;  // a journal left from before is replayed at the Load
};

const PostgresSweep::Operation kOperations[] = {
    {"race", &PostgresSweep::Race},
    {"profile", &PostgresSweep::ProfileSave},
    {"description", &PostgresSweep::DescriptionSave, &PostgresSweep::CheckDescription},
    {"track", &PostgresSweep::TrackSave, &PostgresSweep::CheckTrackSave},
    {"rename", &PostgresSweep::TrackSaveWithRename, &PostgresSweep::CheckRename},
    {"clear", &PostgresSweep::TopListClear, &PostgresSweep::CheckClear},
    {"reload", &PostgresSweep::Reload, &PostgresSweep::CheckReloadTold},
    {"load", &PostgresSweep::OneFinish, nullptr, true},
    // Alice's career is read after the journal is applied.
    {"replay", &PostgresSweep::Nothing, nullptr, true, true},
};

const DatabaseFault kFaults[] = {DatabaseFault::kLost, DatabaseFault::kTransient,
                                 DatabaseFault::kPermanent, DatabaseFault::kNoAnswer};
const char* const kFaultNames[] = {"lost", "transient", "permanent", "no_answer"};

bool PostgresSweep::RunOnce(const Operation& operation, DatabaseFault fault, int n) {
    Reset();
    if (HasFatalFailure()) return false;
    told_.emplace();
    if (operation.fromJournal) LeaveJournal();
    const std::string at = std::string(operation.name) + " n=" + std::to_string(n);
    if (!operation.fromLoad) {
        EXPECT_TRUE(Load()) << at;
        Join();
        EXPECT_TRUE(Alice().profileLoaded) << at;
        Settle();
    }
    FaultInjectingLibpq::Arm(n, fault);
    bool loaded = !operation.fromLoad || Load();
    if (loaded) {
        if (operation.fromLoad) Join();
        (this->*operation.act)();
        Settle();
    }
    const bool met = FaultInjectingLibpq::Met();
    const std::string call = FaultInjectingLibpq::MetCall();
    FaultInjectingLibpq::Arm(0, fault);
    if (!loaded) {
        // Refused as a first connection that failed; the next Load goes on.
        EXPECT_TRUE(met) << at;
        EXPECT_TRUE(Load()) << at;
        if (!store_) return false;
        Join();
    }
    if (!Alice().profileLoaded) {
        // Her career's read was refused: she connects again.
        EXPECT_GE(LinesWith("Failed to read"), 1) << at;
        Join();
        EXPECT_TRUE(Alice().profileLoaded) << at;
    }
    // The store goes on: a later save commits.
    Alice().TotalScore += 7;
    EXPECT_TRUE(store_->SaveProfile(kAlice, "Alice",
                                    kerbo::data::PlayerSlotTable[static_cast<std::size_t>(kAlice)]))
        << at;
    Settle();
    store_->Stop(2000);
    Check(operation, fault,
          at + " at " + call + (loaded ? " loaded" : " refused") + "\n" + Describe({}));
    return met;
}

void PostgresSweep::Check(const Operation& operation, DatabaseFault fault, const std::string& at) {
    const std::vector<Change> refused = ReadJournal(Refused()).changes;
    const std::vector<Change> waiting = ReadJournal(Journal()).changes;
    EXPECT_EQ(LinesWith("refused a change"), static_cast<int>(refused.size())) << at;
    // Only the server's refusal of the change itself gives it up.
    if (fault != DatabaseFault::kPermanent) {
        EXPECT_TRUE(refused.empty()) << at;
    }
    // Once the database answers again nothing waits.
    EXPECT_TRUE(waiting.empty()) << at;

    // Each change once: committed, refused or waiting.
    std::map<std::string, int> places;
    for (const std::vector<std::string>& row :
         Sql("SELECT change_id FROM applied_changes WHERE change_id <> '{seed}'")) {
        ++places[row[0]];
    }
    for (const Change& change : refused) ++places[change.id];
    for (const Change& change : waiting) ++places[change.id];
    for (const auto& [id, count] : places) EXPECT_EQ(count, 1) << id << " " << at;

    // What the database holds with what did not reach it is all that was
    // handed over, nothing doubled.
    Unapplied unapplied;
    Add(unapplied, refused);
    Add(unapplied, waiting);
    // Alice's career was read after the journal from before was applied:
    // what of it the database refused is not on her slot either.
    Unapplied leftOut;
    for (const Change& change : refused) {
        const bool left = std::any_of(left_.begin(), left_.end(),
                                      [&](const Change& c) { return c.id == change.id; });
        if (left) Add(leftOut, {change});
    }
    const auto number = [this](const std::string& sql) { return std::stoi(Sql(sql).at(0).at(0)); };
    EXPECT_EQ(number("SELECT count(*) FROM finishes") + unapplied.finishes, 1 + finishesHanded_)
        << at;
    EXPECT_EQ(number("SELECT sum(total_score) FROM careers") + unapplied.score,
              Alice().TotalScore + leftOut.score)
        << at;
    EXPECT_EQ(number("SELECT sum(finished_count) FROM careers") + unapplied.finished,
              Alice().FinishedCount + leftOut.finished)
        << at;
    EXPECT_EQ(number("SELECT sum(play_count) FROM careers") + unapplied.careerPlays,
              Alice().PlayCount + leftOut.careerPlays)
        << at;
    EXPECT_EQ(number("SELECT sum(play_count) FROM tracks") + unapplied.trackPlays, playsHanded_)
        << at;
    // One track per name.
    EXPECT_EQ(number("SELECT count(*) FROM tracks"), 1) << at;
    // The game master of each refused track save is told.
    EXPECT_EQ(told_->refusedTrackSaves, unapplied.savedTracks) << at;
    if (operation.check != nullptr) (this->*operation.check)(unapplied, at);
}

// Every call fails once; nothing is lost or doubled.
TEST_P(PostgresSweep, Faults) {
    const Operation& operation = kOperations[std::get<0>(GetParam())];
    const DatabaseFault fault = kFaults[std::get<1>(GetParam())];
    int n = 1;
    while (RunOnce(operation, fault, n) && !HasFailure()) {
        ASSERT_LT(++n, 400) << "the operation never completes";
    }
    if (!HasFailure()) {
        EXPECT_GT(n, 1) << "no call met a fault";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Postgres, PostgresSweep,
    ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kOperations)),
                       ::testing::Range<std::size_t>(0, std::size(kFaults))),
    [](const ::testing::TestParamInfo<std::tuple<std::size_t, std::size_t>>& info) {
        return std::string(kOperations[std::get<0>(info.param)].name) + "_" +
               kFaultNames[std::get<1>(info.param)];
    });

}  // namespace
}  // namespace kerbo::store
