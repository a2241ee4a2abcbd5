// Every call to the database of each key operation fails once, with each
// kind of fault: whatever call fails, every change handed over is committed
// exactly once, or still in the journal, or in the dead-letter file with
// its refusal told; nothing is doubled; a read is answered or its failure
// told; and a later change commits.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fault_injecting_libpq.h"
#include "postgres_fixture.h"
#include "store/change.h"
#include "store/database_thread.h"
#include "store/journal.h"
#include "store/schema.h"
#include "store/track_rows.h"

namespace kerbo::store {
namespace {

using testing::DatabaseFault;
using testing::FaultInjectingLibpq;
using Rows = std::vector<std::vector<std::string>>;

// Short enough for hundreds of runs, long enough for a loaded machine.
constexpr Deadlines kDeadlines{400, 400};

Change FinishWithRecord(const std::string& id) {
    return {
        id,
        "test",
        {{StatementKind::kInsertFinish,
          {id, "Sprint", "Alice", "12.5", "12500", "411", "1000", "0", "test", "1767225600000"}},
         {StatementKind::kCareerTotals, {"Alice", "", "f", "10", "5", "1", "1", "1"}},
         {StatementKind::kCareerRank, {"Alice", "0", "0", "1"}},
         {StatementKind::kPersonalBest, {"Alice", "Sprint", "12.5"}},
         {StatementKind::kNotify, {"top\tme\tSprint"}}}};
}
Change ProfileSave(const std::string& id) {
    return {id,
            "test",
            {{StatementKind::kCareerTotals, {"Alice", "", "f", "7", "0", "1", "0", "0"}},
             {StatementKind::kCareerRank, {"Alice", "1", "2", "1"}}}};
}
Change DescriptionSave(const std::string& id) {
    return {id,
            "test",
            {{StatementKind::kCareerTotals, {"Alice", "fast", "t", "0", "0", "0", "0", "0"}}}};
}
std::vector<std::string> TrackColumns(const std::string& name) {
    return {name, "[Info]\n", "a track", "me", "0", "0", "", "", "", "0"};
}
Change TrackSave(const std::string& id) {
    return {id,
            "test",
            {{StatementKind::kUpsertTrack, TrackColumns("Sprint")},
             {StatementKind::kNotify, {"track\tme\tSprint"}}}};
}
Change TrackSaveWithRename(const std::string& id) {
    return {id,
            "test",
            {{StatementKind::kRenameTrack, {"Sprint", "Dash"}},
             {StatementKind::kUpsertTrack, TrackColumns("Dash")},
             {StatementKind::kNotify, {"rename\tme\tSprint\tDash"}}}};
}
Change TopListClear(const std::string& id) {
    return {id,
            "test",
            {{StatementKind::kClearTopList, {"Sprint"}},
             {StatementKind::kNotify, {"top\tme\tSprint"}}}};
}

struct Operation {
    const char* name;
    std::vector<Change> changes;  // handed over
    std::vector<Request> requests;
    bool startUp = false;      // the connect, migration and reads of a Load first
    bool fromJournal = false;  // the changes are a journal left from before
};

const Operation kOperations[] = {
    {"finish", {FinishWithRecord("{f1}"), FinishWithRecord("{f2}")}, {}},
    {"profile", {ProfileSave("{p1}")}, {}},
    {"description", {DescriptionSave("{d1}")}, {}},
    {"track", {TrackSave("{t1}")}, {}},
    {"rename", {TrackSaveWithRename("{r1}")}, {}},
    {"clear", {TopListClear("{c1}")}, {}},
    {"reload", {}, {AllTracksRequest{}}},
    {"load", {FinishWithRecord("{l1}")}, {}, true},
    // The read after the replay is what the sweep waits for.
    {"replay",
     {FinishWithRecord("{j1}"), ProfileSave("{j2}")},
     {TopTenRequest{"Sprint"}},
     false,
     true},
};

const DatabaseFault kFaults[] = {DatabaseFault::kLost, DatabaseFault::kTransient,
                                 DatabaseFault::kPermanent, DatabaseFault::kNoAnswer};
const char* const kFaultNames[] = {"lost", "transient", "permanent", "no_answer"};

class PostgresSweep : public test_support::PostgresTest,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        faulty_ = FaultInjectingLibpq::Wrap(Libpq());
        ASSERT_NE(faulty_, nullptr);
        directory_ = std::filesystem::temp_directory_path() /
                     ("kerbo-sweep-" + std::to_string(std::get<0>(GetParam())) + "-" +
                      std::to_string(std::get<1>(GetParam())));
    }
    void TearDown() override {
        FaultInjectingLibpq::Arm(0, DatabaseFault::kLost);
        std::filesystem::remove_all(directory_);
        PostgresTest::TearDown();
    }

    std::string Journal() const { return (directory_ / "Store.journal").string(); }
    std::string Refused() const { return (directory_ / "Store.refused").string(); }

    void Reset() {
        Sql("TRUNCATE finishes, careers, career_ranks, personal_bests, applied_changes, tracks");
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES ('Sprint', '', '', '', '', '')");
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }

    static std::vector<std::string> IdsIn(const std::string& path) {
        std::vector<std::string> ids;
        for (const Change& change : ReadJournal(path).changes) ids.push_back(change.id);
        return ids;
    }

    bool Committed(const std::string& id) {
        return Sql("SELECT count(*) FROM applied_changes WHERE change_id = $1", {id}) ==
               Rows{{"1"}};
    }

    // The start of a Load on the start connection: false when Load refuses.
    bool StartUp(std::optional<Connection>& connection) {
        ConnectOutcome connected = Connect(faulty_, Conninfo(), nullptr, kDeadlines);
        if (!connected.connection) return false;
        if (!MigrateSchema(*connected.connection).ok) return false;
        if (!ReadStoredTracks(*connected.connection).ok) return false;
        connection = std::move(connected.connection);
        return true;
    }

    // One run with the n-th call failing; whether the fault was met.
    bool RunOnce(const Operation& operation, DatabaseFault fault, int n) {
        Reset();
        const std::string at = std::string(operation.name) + " n=" + std::to_string(n);
        FaultInjectingLibpq::Arm(n, fault);
        std::optional<Connection> start;
        if (operation.startUp && !StartUp(start)) {
            // Refused as a first connection that failed: nothing was handed.
            EXPECT_TRUE(FaultInjectingLibpq::Met()) << at;
            return true;
        }
        std::vector<Change> replay;
        if (operation.fromJournal) {
            store::Journal left;
            EXPECT_TRUE(left.Open(Journal()));
            for (const Change& change : operation.changes) EXPECT_TRUE(left.Append(change));
            replay = ReadJournal(Journal()).changes;
        }
        DatabaseThreadOptions options{faulty_, Conninfo(), "me", Journal(), Refused()};
        options.retryMilliseconds = 10;
        options.retryCapMilliseconds = 40;
        options.deadlines = kDeadlines;
        std::vector<Result> results;
        {
            DatabaseThread thread(options, std::move(start), std::move(replay));
            if (!operation.fromJournal) {
                for (const Change& change : operation.changes) thread.Hand(change);
            }
            for (const Request& request : operation.requests) thread.Hand(request);
            EXPECT_TRUE(thread.WaitIdle(60000)) << at;
            const bool met = FaultInjectingLibpq::Met();
            FaultInjectingLibpq::Arm(0, fault);
            // The store goes on.
            thread.Hand(ProfileSave("{later}"));
            EXPECT_TRUE(thread.WaitIdle(60000)) << at;
            thread.Stop(2000);
            results = thread.TakeResults();
            Check(operation, fault, results, at + " at " + FaultInjectingLibpq::MetCall());
            if (!met) return false;
        }
        return true;
    }

    void Check(const Operation& operation, DatabaseFault fault, const std::vector<Result>& results,
               const std::string& at) {
        std::vector<std::string> toldRefused;
        int reads = 0;
        for (const Result& result : results) {
            if (const auto* refused = std::get_if<ChangeRefused>(&result)) {
                toldRefused.push_back(refused->changeId);
            }
            reads += std::holds_alternative<AllTracksRead>(result) ? 1 : 0;
            reads += std::holds_alternative<TopTenRead>(result) ? 1 : 0;
            reads += std::holds_alternative<ReadFailed>(result) ? 1 : 0;
        }
        EXPECT_EQ(IdsIn(Refused()), toldRefused) << at;
        // Only the server's refusal of the change itself gives it up.
        if (fault != DatabaseFault::kPermanent) {
            EXPECT_TRUE(toldRefused.empty()) << at;
        }
        const std::vector<std::string> journaled = IdsIn(Journal());
        int finishes = 0;
        int score = 7;  // the later profile save
        for (const Change& change : operation.changes) {
            const bool committed = Committed(change.id);
            const bool refused =
                std::find(toldRefused.begin(), toldRefused.end(), change.id) != toldRefused.end();
            const bool waiting =
                std::find(journaled.begin(), journaled.end(), change.id) != journaled.end();
            EXPECT_EQ(committed + refused + waiting, 1) << change.id << " " << at;
            if (!committed) continue;
            for (const Statement& statement : change.statements) {
                if (statement.kind == StatementKind::kInsertFinish) ++finishes;
                if (statement.kind == StatementKind::kCareerTotals) {
                    score += std::stoi(statement.parameters[3]);
                }
            }
        }
        EXPECT_TRUE(Committed("{later}")) << at;
        EXPECT_EQ(Sql("SELECT count(*) FROM finishes"), (Rows{{std::to_string(finishes)}})) << at;
        EXPECT_EQ(Sql("SELECT total_score FROM careers"), (Rows{{std::to_string(score)}})) << at;
        // A rename moves the one track, never doubles it.
        EXPECT_EQ(Sql("SELECT count(*) FROM tracks"), (Rows{{"1"}})) << at;
        EXPECT_EQ(reads, static_cast<int>(operation.requests.size())) << at;
    }

    std::shared_ptr<const store::Libpq> faulty_;
    std::filesystem::path directory_;
};

// Every call fails once; nothing is lost or doubled.
TEST_P(PostgresSweep, Faults) {
    const Operation& operation = kOperations[std::get<0>(GetParam())];
    const DatabaseFault fault = kFaults[std::get<1>(GetParam())];
    int n = 1;
    while (RunOnce(operation, fault, n) && !HasFailure()) {
        ASSERT_LT(++n, 400) << "the operation never completes";
    }
    EXPECT_GT(n, 1) << "no call met a fault";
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
