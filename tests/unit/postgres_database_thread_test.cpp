/*
 * These tests run a DatabaseThread against a real PostgreSQL database and check that a change
 * handed to it is applied once, or refused and reported, through lock waits, timeouts, a read-only
 * database, a replay and a stop. The usual path is Hand, then WaitIdle or a poll, then a look at
 * three places: the tables, the journal file and the thread's results. Trouble comes from a second
 * connection holding a table lock or from a changed server setting. A test that blocks the thread
 * must lift the block before it waits for idle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "postgres_fixture.h"
#include "store/database/change.h"
#include "store/database/database_thread.h"
#include "store/database/journal.h"
#include "store/postgres/postgres_database.h"
#include "store/postgres/schema.h"
#include "store/postgres/statements.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class PostgresDatabaseThread : public test_support::PostgresTest {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before Db() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        // The finishes built by Finish and the top ten reads name this track.
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES ('Sprint', '', '', '', '', '')");
        journalDirectory_ =
            std::filesystem::temp_directory_path() /
            ("kerbo-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The directory is named after the test, so journals of a run that was cut short could
        // still lie here and would spoil the id checks.
        std::filesystem::remove_all(journalDirectory_);
        std::filesystem::create_directories(journalDirectory_);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too; the path is then still empty and there is
        // nothing to delete. Threads are locals of the test body, so they are gone before their
        // directory is.
        std::filesystem::remove_all(journalDirectory_);
        PostgresTest::TearDown();
    }

    std::string JournalPath(const std::string& server) const {
        return (journalDirectory_ / (server + ".journal")).string();
    }

    // The options carry only the journal's path, so the thread itself has to put refused changes
    // beside it under this name.
    std::string RefusedPath(const std::string& server) const {
        return (journalDirectory_ / (server + ".refused")).string();
    }

    // Retries start at 50 ms and are capped at 200 ms, so that a test sees recovery soon after it
    // lifts a block. No open connection is passed in, only the conninfo to make one from.
    std::unique_ptr<DatabaseThread> Start(const std::string& server,
                                          std::vector<Change> replay = {},
                                          Deadlines deadlines = {}) {
        DatabaseThreadOptions options{server, JournalPath(server)};
        options.retryMilliseconds = 50;
        options.retryCapMilliseconds = 200;
        return std::make_unique<DatabaseThread>(
            std::move(options), MakePostgresDatabase(Libpq(), Conninfo(), deadlines, std::nullopt),
            std::move(replay));
    }

    // Another client of the same database, as another program would hold it.
    Connection OtherClient() {
        ConnectOutcome other = Connect(Libpq(), Conninfo());
        EXPECT_TRUE(other.connection.has_value()) << other.error;
        return std::move(*other.connection);
    }

    // Reads the file afresh at each call, in journal order, even while the thread is still writing
    // to it.
    static std::vector<std::string> IdsIn(const std::string& path) {
        std::vector<std::string> ids;
        for (const Change& change : ReadJournal(path).changes) ids.push_back(change.id);
        return ids;
    }

    // Polls a condition that the thread brings about; the bound is generous
    // (a slow machine), never a measure of speed.
    static bool Eventually(const std::function<bool()>& condition) {
        // 2000 rounds of 10 ms give at least 20 seconds; the check after the loop covers the last
        // sleep.
        for (int i = 0; i < 2000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return condition();
    }

    // Results taken so far, kept across calls.
    template <typename R>
    std::vector<R> Taken(DatabaseThread& thread) {
        // TakeResults hands over results of all kinds at once. Keeping them in taken_ means that
        // asking for StoreAway does not lose a StoreBack or ChangeRefused that came along, and
        // later counts cover the whole test.
        for (Result& result : thread.TakeResults()) taken_.push_back(std::move(result));
        std::vector<R> found;
        for (const Result& result : taken_) {
            if (const auto* r = std::get_if<R>(&result)) found.push_back(*r);
        }
        return found;
    }

    // One finish as three statements that stand or fall together. The id serves both as the
    // change's id and as the finish's key. Each change adds 10 to total_score, 1 to finished_count
    // and 1 to the rank's count, so applying one twice shows in the sums. The time is text, which
    // lets a test send one the database cannot parse.
    static Change Finish(const std::string& id, const std::string& player,
                         const std::string& time) {
        return {
            id,
            "test",
            {{StatementKind::kInsertFinish,
              {id, "Sprint", player, time, "1000", "411", "1000", "0", "test", "1767225600000"}},
             {StatementKind::kCareerTotals, {player, "无", "f", "10", "0", "0", "1", "0"}},
             {StatementKind::kCareerRank, {player, "0", "0", "1"}}}};
    }

    std::filesystem::path journalDirectory_;
    std::vector<Result> taken_;
};

TEST_F(PostgresDatabaseThread, AChangeSentTwiceIsAppliedOnce) {
    const Change finish = Finish("{a}", "Alice", "12.5");
    std::string error;
    EXPECT_EQ(ApplyChange(Db(), finish, error), ApplyOutcome::kApplied) << error;
    EXPECT_EQ(ApplyChange(Db(), finish, error), ApplyOutcome::kAlreadyApplied) << error;
    EXPECT_EQ(Sql("SELECT count(*) FROM finishes"), (Rows{{"1"}}));
    // The career statements add to what is there, so a second application would give 20 and 2.
    EXPECT_EQ(Sql("SELECT total_score, finished_count FROM careers"), (Rows{{"10", "1"}}));
    EXPECT_EQ(Sql("SELECT count FROM career_ranks"), (Rows{{"1"}}));
}

TEST_F(PostgresDatabaseThread, IncrementsOfTwoServersAtOnceAddUp) {
    std::unique_ptr<DatabaseThread> a = Start("a");
    std::unique_ptr<DatabaseThread> b = Start("b");
    constexpr int kEach = 40;
    for (int i = 0; i < kEach; ++i) {
        a->Hand(Finish("{a" + std::to_string(i) + "}", "Alice", "20"));
        b->Hand(Finish("{b" + std::to_string(i) + "}", "Alice", "21"));
    }
    ASSERT_TRUE(a->WaitIdle(30000));
    ASSERT_TRUE(b->WaitIdle(30000));
    // 80 finishes of 10 points make 800. An update lost between the two threads would leave less.
    EXPECT_EQ(Sql("SELECT total_score, finished_count FROM careers WHERE player = 'Alice'"),
              (Rows{{std::to_string(20 * kEach), std::to_string(2 * kEach)}}));
    EXPECT_EQ(Sql("SELECT count FROM career_ranks"), (Rows{{std::to_string(2 * kEach)}}));
    EXPECT_EQ(Sql("SELECT count(*) FROM finishes"), (Rows{{std::to_string(2 * kEach)}}));
}

TEST_F(PostgresDatabaseThread, ARefusedChangeIsToldAndTheOnesAfterItGoOn) {
    std::unique_ptr<DatabaseThread> thread = Start("a");
    thread->Hand(Finish("{bad}", "Alice", "not a time"));
    thread->Hand(Finish("{good}", "Bob", "9.5"));
    // A read handed after the changes sees them applied.
    thread->Hand(Request{TopTenRequest{"Sprint"}});
    ASSERT_TRUE(thread->WaitIdle(30000));
    const std::vector<Result> results = thread->TakeResults();
    // Only the refusal and the read report back; the applied change yields no result of its own.
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<ChangeRefused>(results[0]));
    EXPECT_EQ(std::get<ChangeRefused>(results[0]).changeId, "{bad}");
    // Kept for the operator; the journal holds only what waits.
    EXPECT_EQ(IdsIn(RefusedPath("a")), std::vector<std::string>{"{bad}"});
    EXPECT_TRUE(IdsIn(JournalPath("a")).empty());
    const auto* top = std::get_if<TopTenRead>(&results[1]);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->entries.size(), 1u);
    EXPECT_EQ(top->entries[0].player, "Bob");
    EXPECT_EQ(top->entries[0].time, 9.5f);
    // Alice has no career row, so the refused finish took its career statements down with it.
    EXPECT_EQ(Sql("SELECT convert_from(player, 'GBK') FROM careers"), (Rows{{"Bob"}}));
}

TEST_F(PostgresDatabaseThread, AJournalLeftFromBeforeIsReplayedOnceAndEmptied) {
    // A server killed after two changes reached the journal, one of them
    // also the database.
    const Change applied = Finish("{1}", "Alice", "30");
    const Change waiting = Finish("{2}", "Alice", "31");
    std::string error;
    ASSERT_EQ(ApplyChange(Db(), applied, error), ApplyOutcome::kApplied) << error;
    {
        // The block ends this Journal before the thread is given the same path.
        Journal journal;
        ASSERT_TRUE(journal.Open(JournalPath("a")));
        ASSERT_TRUE(journal.Append(applied));
        ASSERT_TRUE(journal.Append(waiting));
    }
    std::unique_ptr<DatabaseThread> thread = Start("a", ReadJournal(JournalPath("a")).changes);
    thread->Hand(Request{TopTenRequest{"Sprint"}});
    ASSERT_TRUE(thread->WaitIdle(30000));
    const std::vector<Result> results = thread->TakeResults();
    ASSERT_FALSE(results.empty());
    const auto* replayed = std::get_if<JournalReplayed>(&results[0]);
    ASSERT_NE(replayed, nullptr);
    // Both journaled changes count as replayed, though {1} was already in the database. The
    // finished_count of 2 below, not 3, shows it was not added again.
    EXPECT_EQ(replayed->replayed, 2);
    EXPECT_EQ(Sql("SELECT finished_count FROM careers"), (Rows{{"2"}}));
    EXPECT_TRUE(ReadJournal(JournalPath("a")).changes.empty());
}

TEST_F(PostgresDatabaseThread, ChangesHandedWhileAStatementWaitsForALockAreJournaledAtOnce) {
    Connection holder = OtherClient();
    ASSERT_TRUE(Execute(holder, "BEGIN").ok);
    // This mode conflicts with every other, plain reads included, and lasts until the holder's
    // COMMIT.
    ASSERT_TRUE(Execute(holder, "LOCK TABLE finishes, careers IN ACCESS EXCLUSIVE MODE").ok);
    std::unique_ptr<DatabaseThread> thread = Start("a");
    thread->Hand(Finish("{1}", "Alice", "30"));
    // Seeing {1} journaled first makes the next two changes arrive separately, after it.
    ASSERT_TRUE(Eventually([&] { return IdsIn(JournalPath("a")).size() == 1; }));
    // The thread is inside the statement the lock holds up: what comes now
    // is journaled all the same.
    thread->Hand(Finish("{2}", "Bob", "31"));
    thread->Hand(Finish("{3}", "Carol", "32"));
    EXPECT_TRUE(Eventually([&] { return IdsIn(JournalPath("a")).size() == 3; }));
    // Three changes are in the journal and none is done, so journaling did not wait for the
    // database.
    EXPECT_EQ(thread->Progress().done, 0u);
    ASSERT_TRUE(Execute(holder, "COMMIT").ok);
    ASSERT_TRUE(thread->WaitIdle(30000));
    EXPECT_EQ(Sql("SELECT finish_id FROM finishes ORDER BY finish_id"),
              (Rows{{"{1}"}, {"{2}"}, {"{3}"}}));
    EXPECT_EQ(Sql("SELECT sum(finished_count) FROM careers"), (Rows{{"3"}}));
    EXPECT_TRUE(Taken<ChangeRefused>(*thread).empty());
}

TEST_F(PostgresDatabaseThread, AStatementPastItsDeadlineWaitsAsInAnOutage) {
    Connection holder = OtherClient();
    ASSERT_TRUE(Execute(holder, "BEGIN").ok);
    ASSERT_TRUE(Execute(holder, "LOCK TABLE finishes IN ACCESS EXCLUSIVE MODE").ok);
    // The short deadline runs out while the lock is still held, well within the polling bound.
    std::unique_ptr<DatabaseThread> thread = Start("a", {}, Deadlines{0, 300});
    thread->Hand(Finish("{1}", "Alice", "30"));
    ASSERT_TRUE(Eventually([&] { return !Taken<StoreAway>(*thread).empty(); }));
    EXPECT_EQ(IdsIn(JournalPath("a")), std::vector<std::string>{"{1}"});
    ASSERT_TRUE(Execute(holder, "COMMIT").ok);
    ASSERT_TRUE(thread->WaitIdle(30000));
    EXPECT_EQ(Sql("SELECT finish_id FROM finishes"), (Rows{{"{1}"}}));
    EXPECT_EQ(Sql("SELECT finished_count FROM careers"), (Rows{{"1"}}));
    // Several failed tries make one outage: one StoreAway, one StoreBack.
    EXPECT_EQ(Taken<StoreAway>(*thread).size(), 1u);
    EXPECT_EQ(Taken<StoreBack>(*thread).size(), 1u);
    EXPECT_TRUE(Taken<ChangeRefused>(*thread).empty());
}

TEST_F(PostgresDatabaseThread, AReadTheServerCancelsBehindALockIsDoneAgain) {
    Connection holder = OtherClient();
    ASSERT_TRUE(Execute(holder, "BEGIN").ok);
    ASSERT_TRUE(Execute(holder, "LOCK TABLE finishes IN ACCESS EXCLUSIVE MODE").ok);
    // The operator's own statement_timeout, well inside kerbo's deadline:
    // the server cancels the read (57014).
    DatabaseThreadOptions options{"a", JournalPath("a")};
    options.retryMilliseconds = 50;
    options.retryCapMilliseconds = 200;
    // Built by hand because Start offers no way to add to the conninfo.
    DatabaseThread thread(
        options,
        MakePostgresDatabase(Libpq(), Conninfo() + " options='-c statement_timeout=200'", {},
                             std::nullopt),
        {});
    thread.Hand(Request{TopTenRequest{"Sprint"}});
    ASSERT_TRUE(Eventually([&] { return !Taken<StoreAway>(thread).empty(); }));
    ASSERT_TRUE(Execute(holder, "COMMIT").ok);
    ASSERT_TRUE(thread.WaitIdle(30000));
    // The cancelled read is answered once, after the lock is gone, and never reported as failed.
    EXPECT_EQ(Taken<TopTenRead>(thread).size(), 1u);
    EXPECT_TRUE(Taken<ReadFailed>(thread).empty());
}

TEST_F(PostgresDatabaseThread,
       TheServersStatementTimeoutFollowsTheDeadlineUnlessTheOperatorSetsIt) {
    Connection ours = OtherClient();
    EXPECT_EQ(Execute(ours, "SHOW statement_timeout").rows, (Rows{{"10s"}}));
    ASSERT_TRUE(SetStatementDeadline(ours, 300000));
    // PostgreSQL shows 300000 ms in the largest unit that fits.
    EXPECT_EQ(Execute(ours, "SHOW statement_timeout").rows, (Rows{{"5min"}}));
    ConnectOutcome operators = Connect(Libpq(), Conninfo() + " options='-c statement_timeout=42s'");
    ASSERT_TRUE(operators.connection.has_value()) << operators.error;
    ASSERT_TRUE(SetStatementDeadline(*operators.connection, 300000));
    // A timeout given in the conninfo outranks the deadline and stays at 42s.
    EXPECT_EQ(Execute(*operators.connection, "SHOW statement_timeout").rows, (Rows{{"42s"}}));
}

TEST_F(PostgresDatabaseThread, AReadOnlyDatabaseIsWaitedForNotRefused) {
    // As after a failover to a standby: every new session is read-only.
    const std::string database = Sql("SELECT current_database()")[0][0];
    // The setting reaches only sessions opened later. Db() therefore stays writable and can reset
    // it below, while the thread needs a new session after the reset to get its change through.
    Sql("ALTER DATABASE " + database + " SET default_transaction_read_only = on");
    std::unique_ptr<DatabaseThread> thread = Start("a");
    thread->Hand(Finish("{1}", "Alice", "30"));
    ASSERT_TRUE(Eventually([&] { return !Taken<StoreAway>(*thread).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few retries
    EXPECT_TRUE(Taken<ChangeRefused>(*thread).empty());
    EXPECT_FALSE(std::filesystem::exists(RefusedPath("a")));
    EXPECT_EQ(IdsIn(JournalPath("a")), std::vector<std::string>{"{1}"});
    Sql("ALTER DATABASE " + database + " RESET default_transaction_read_only");
    ASSERT_TRUE(thread->WaitIdle(30000));
    EXPECT_EQ(Sql("SELECT finished_count FROM careers"), (Rows{{"1"}}));
    EXPECT_EQ(Taken<StoreAway>(*thread).size(), 1u);
    EXPECT_EQ(Taken<StoreBack>(*thread).size(), 1u);
    EXPECT_TRUE(Taken<ChangeRefused>(*thread).empty());
}

TEST_F(PostgresDatabaseThread, AStopWhileAStatementIsStuckEndsInTimeAndKeepsTheChange) {
    Connection holder = OtherClient();
    ASSERT_TRUE(Execute(holder, "BEGIN").ok);
    ASSERT_TRUE(Execute(holder, "LOCK TABLE finishes IN ACCESS EXCLUSIVE MODE").ok);
    std::unique_ptr<DatabaseThread> thread = Start("a");
    thread->Hand(Finish("{1}", "Alice", "30"));
    // The change must be on disk before the stop, or its survival would prove nothing.
    ASSERT_TRUE(Eventually([&] { return IdsIn(JournalPath("a")).size() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    thread->Stop(2000);
    const auto elapsed = std::chrono::steady_clock::now() - before;
    // One second of slack over the 2000 ms given to Stop.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    EXPECT_EQ(IdsIn(JournalPath("a")), std::vector<std::string>{"{1}"});
    ASSERT_TRUE(Execute(holder, "COMMIT").ok);
    // The abandoned transaction never commits.
    EXPECT_TRUE(Eventually([&] {
        return Sql("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                   " AND wait_event_type = 'Lock'") == Rows{{"0"}};
    }));
    EXPECT_EQ(Sql("SELECT count(*) FROM finishes"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace kerbo::store
