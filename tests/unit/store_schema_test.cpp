#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "postgres_fixture.h"
#include "store/schema.h"
#include "store/top_ten.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class PostgresStore : public test_support::PostgresTest {
protected:
    Rows Tables() {
        return Sql(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"
            " ORDER BY table_name");
    }

    // A finish and the player's best from it, as a later writer will record them.
    void RecordBest(const std::string& track, const std::string& player, long long timeMs,
                    const std::string& finishedAt, int vehicle = 411) {
        const std::string finishId = track + "/" + player + "/" + finishedAt;
        Sql("INSERT INTO finishes (finish_id, track, player, time_ms, vehicle, health, level, "
            "server,"
            " finished_at) VALUES ($1, $2, $3, $4::bigint, $5::integer, 987.5, 1, 'test', "
            "$6::timestamptz)",
            {finishId, track, player, std::to_string(timeMs), std::to_string(vehicle), finishedAt});
        Sql("INSERT INTO personal_bests (track, player, time_ms, finished_at, finish_id)"
            " VALUES ($1, $2, $3::bigint, $4::timestamptz, $5)",
            {track, player, std::to_string(timeMs), finishedAt, finishId});
    }
};

TEST_F(PostgresStore, MigratesAnEmptyDatabaseToTheModulesVersion) {
    const MigrationOutcome outcome = MigrateSchema(Db());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.version, 1);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"1"}}));
    EXPECT_EQ(Tables(),
              (Rows{{"careers"}, {"finishes"}, {"kerbo_schema"}, {"personal_bests"}, {"tracks"}}));
    EXPECT_EQ(Sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'personal_bests_top'"),
              (Rows{{"CREATE INDEX personal_bests_top ON public.personal_bests USING btree "
                     "(track, time_ms, finished_at)"}}));
    // One finish is one row, whichever server sends it again.
    RecordBest("A", "p", 1000, "2026-01-01 10:00:00+00");
    EXPECT_FALSE(
        Execute(Db(),
                "INSERT INTO finishes (finish_id, track, player, time_ms, vehicle, health,"
                " level, server, finished_at) VALUES ($1, 'A', 'p', 1, 1, 1, 1, 's', now())",
                {"A/p/2026-01-01 10:00:00+00"})
            .ok);
}

TEST_F(PostgresStore, MigratingAgainChangesNothing) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    RecordBest("A", "p", 1000, "2026-01-01 10:00:00+00");
    const MigrationOutcome again = MigrateSchema(Db());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.version, 1);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"1"}}));
    EXPECT_EQ(Sql("SELECT player, time_ms FROM personal_bests"), (Rows{{"p", "1000"}}));
}

TEST_F(PostgresStore, RefusesADatabaseOfANewerVersionAndLeavesIt) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    Sql("UPDATE kerbo_schema SET version = 2");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.version, 2);
    EXPECT_EQ(outcome.error, "the database's schema version 2 is newer than this module's 1");
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"2"}}));
}

TEST_F(PostgresStore, AFailedMigrationLeavesTheDatabaseAsItWas) {
    // A table of that name from something else: version 1 cannot be made.
    Sql("CREATE TABLE careers (other integer)");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.rfind("migrating to schema version 1: ", 0), 0u) << outcome.error;
    EXPECT_EQ(Tables(), (Rows{{"careers"}}));
}

TEST_F(PostgresStore, TopTenIsFastestFirstTiesByTheEarlierFinishAtMostTen) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    struct Best {
        const char* player;
        long long timeMs;
        const char* finishedAt;
    };
    const Best bests[] = {
        {"late-tie", 5000, "2026-01-03 00:00:00+00"},
        {"early-tie", 5000, "2026-01-01 00:00:00+00"},
        {"middle-tie", 5000, "2026-01-02 00:00:00+00"},
        {"fastest", 1000, "2026-02-01 00:00:00+00"},
        {"p6", 6000, "2026-01-01 00:00:00+00"},
        {"p7", 7000, "2026-01-01 00:00:00+00"},
        {"p8", 8000, "2026-01-01 00:00:00+00"},
        {"p9", 9000, "2026-01-01 00:00:00+00"},
        {"p10", 10000, "2026-01-01 00:00:00+00"},
        {"p11", 11000, "2026-01-01 00:00:00+00"},
        {"eleventh", 11000, "2026-01-02 00:00:00+00"},
        {"slowest", 99000, "2026-01-01 00:00:00+00"},
    };
    for (const Best& best : bests) RecordBest("A", best.player, best.timeMs, best.finishedAt);
    RecordBest("other track", "quick", 1, "2026-01-01 00:00:00+00");

    const TopTenResult top = TopTen(Db(), "A");
    ASSERT_TRUE(top.ok) << top.error;
    std::vector<std::string> players;
    for (const TopTenEntry& entry : top.entries) players.push_back(entry.player);
    EXPECT_EQ(players, (std::vector<std::string>{"fastest", "early-tie", "middle-tie", "late-tie",
                                                 "p6", "p7", "p8", "p9", "p10", "p11"}));
    ASSERT_FALSE(top.entries.empty());
    EXPECT_EQ(top.entries[0].timeMs, 1000);
    EXPECT_EQ(top.entries[0].vehicle, 411);
    EXPECT_DOUBLE_EQ(top.entries[0].health, 987.5);
    EXPECT_EQ(top.entries[0].level, 1);
}

TEST_F(PostgresStore, TextsTravelAsParametersAndComeBackUnchanged) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    const std::string names[] = {
        "it's",      "\"quoted\"", "a|b,c", "x'); DROP TABLE tracks; --", "$1 and \\N",
        "\xCE\xDE",   // GBK, as the plugin's texts are
        "\xD5\x7C|",  // a GBK character whose second byte is '|'
    };
    for (const std::string& name : names) {
        Sql("INSERT INTO tracks (name, description, designer, checkpoints, levels)"
            " VALUES ($1, $1, $1, $1, $1)",
            {name});
        EXPECT_EQ(Sql("SELECT name, description, designer, checkpoints, levels FROM tracks"
                      " WHERE name = $1",
                      {name}),
                  (Rows{{name, name, name, name, name}}))
            << name;
        RecordBest(name, name, 1234, "2026-01-01 00:00:00+00");
        const TopTenResult top = TopTen(Db(), name);
        ASSERT_TRUE(top.ok) << top.error;
        ASSERT_EQ(top.entries.size(), 1u) << name;
        EXPECT_EQ(top.entries[0].player, name);
    }
    // The SQL-looking name dropped nothing: every track is there, as stored.
    Rows stored = Sql("SELECT name FROM tracks");
    Rows expected;
    for (const std::string& name : names) expected.push_back({name});
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace kerbo::store
