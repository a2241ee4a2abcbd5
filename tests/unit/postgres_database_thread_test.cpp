#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "postgres_fixture.h"
#include "store/change.h"
#include "store/database_thread.h"
#include "store/journal.h"
#include "store/schema.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class PostgresDatabaseThread : public test_support::PostgresTest {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES ('Sprint', '', '', '', '', '')");
        journalDirectory_ =
            std::filesystem::temp_directory_path() /
            ("kerbo-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(journalDirectory_);
        std::filesystem::create_directories(journalDirectory_);
    }
    void TearDown() override {
        std::filesystem::remove_all(journalDirectory_);
        PostgresTest::TearDown();
    }

    std::string JournalPath(const std::string& server) const {
        return (journalDirectory_ / (server + ".journal")).string();
    }

    std::unique_ptr<DatabaseThread> Start(const std::string& server,
                                          std::vector<Change> replay = {}) {
        DatabaseThreadOptions options{Libpq(), Conninfo(), server, JournalPath(server)};
        return std::make_unique<DatabaseThread>(std::move(options), std::nullopt,
                                                std::move(replay));
    }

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
};

TEST_F(PostgresDatabaseThread, AChangeSentTwiceIsAppliedOnce) {
    const Change finish = Finish("{a}", "Alice", "12.5");
    std::string error;
    EXPECT_EQ(ApplyChange(Db(), finish, error), ApplyOutcome::kApplied) << error;
    EXPECT_EQ(ApplyChange(Db(), finish, error), ApplyOutcome::kAlreadyApplied) << error;
    EXPECT_EQ(Sql("SELECT count(*) FROM finishes"), (Rows{{"1"}}));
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
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<ChangeRefused>(results[0]));
    const auto* top = std::get_if<TopTenRead>(&results[1]);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->entries.size(), 1u);
    EXPECT_EQ(top->entries[0].player, "Bob");
    EXPECT_EQ(top->entries[0].time, 9.5f);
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
    EXPECT_EQ(replayed->replayed, 2);
    EXPECT_EQ(Sql("SELECT finished_count FROM careers"), (Rows{{"2"}}));
    EXPECT_TRUE(ReadJournal(JournalPath("a")).changes.empty());
}

}  // namespace
}  // namespace kerbo::store
