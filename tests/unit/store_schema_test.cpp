/*
 * Runs the store's schema and top-ten queries against a PostgreSQL database. A test first calls
 * MigrateSchema to get the tables, then puts rows in with plain SQL and reads them back through
 * TopTen, AllTopTens or SQL again. Results of Sql are compared as text, so expected numbers are
 * written as strings. The migration tests also look at the system catalogues, to see what a
 * refused or failed migration leaves behind.
 */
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

// Helpers that write rows directly, so that the queries are tested without the code that normally
// records tracks and finishes. The tables must exist before AddTrack or RecordFinish is called.
class PostgresStore : public test_support::PostgresTest {
protected:
    // Lists the whole public schema in a fixed order, so a table too many fails a comparison as
    // surely as a missing one.
    Rows Tables() {
        return Sql(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"
            " ORDER BY table_name");
    }

    // Leaves top_cleared_at out, so the track starts with whatever default the schema gives it.
    void AddTrack(const std::string& name) {
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES ($1, '', '', '', '', '')",
            {name});
    }

    // A finish as a server records it.
    void RecordFinish(const std::string& track, const std::string& player, const std::string& time,
                      const std::string& finishedAt, int vehicle = 411) {
        // Unique as long as a player does not finish the same track twice at the same moment. The
        // duplicate test below spells this id out, so its form must not change alone.
        const std::string finishId = track + "/" + player + "/" + finishedAt;
        // The time arrives as text and is cast by the server, which lets a test record "NaN".
        // time_ms is 0 in each row, so a list ordered by it would not pass; health 987.5 and level
        // 1 are checked again in the top-ten test.
        Sql("INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health,"
            " level, server, finished_at) VALUES ($1, $2, $3, $4::real, 0, $5::integer, 987.5,"
            " 1, 'test', $6::timestamptz)",
            {finishId, track, player, time, std::to_string(vehicle), finishedAt});
    }
};

TEST_F(PostgresStore, MigratesAnEmptyDatabaseToTheModulesVersion) {
    const MigrationOutcome outcome = MigrateSchema(Db());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.version, 1);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"1"}}));
    // The full set of tables of version 1; a new migration has to extend this list and the version
    // numbers above.
    EXPECT_EQ(Tables(), (Rows{{"applied_changes"},
                              {"career_ranks"},
                              {"careers"},
                              {"finishes"},
                              {"kerbo_schema"},
                              {"personal_bests"},
                              {"tracks"}}));
    // The server rebuilds this text from its catalogue, hence the schema name, the btree and the
    // quotes around time. The column order matters: with track first, one track's finishes can be
    // read already sorted by time, then date, then id.
    EXPECT_EQ(Sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'finishes_top'"),
              (Rows{{"CREATE INDEX finishes_top ON public.finishes USING btree "
                     "(track, \"time\", finished_at, id)"}}));
    // One finish is one row, whichever server sends it again.
    RecordFinish("A", "p", "1.5", "2026-01-01 10:00:00+00");
    // The id is the one RecordFinish just built, with another time and server. Execute is used
    // because the failure is the expected result and has to be looked at.
    EXPECT_FALSE(
        Execute(Db(),
                "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health,"
                " level, server, finished_at) VALUES ($1, 'A', 'p', 1, 1, 1, 1, 1, 's', now())",
                {"A/p/2026-01-01 10:00:00+00"})
            .ok);
}

TEST_F(PostgresStore, MigratingAgainChangesNothing) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    // A row stored between the two migrations shows that the second one does not make the tables
    // anew.
    RecordFinish("A", "p", "1.5", "2026-01-01 10:00:00+00");
    const MigrationOutcome again = MigrateSchema(Db());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.version, 1);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"1"}}));
    EXPECT_EQ(Sql("SELECT player, time FROM finishes"), (Rows{{"p", "1.5"}}));
}

TEST_F(PostgresStore, RefusesADatabaseOfANewerVersionAndLeavesIt) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    // Stands in for a database already migrated by a later module.
    Sql("UPDATE kerbo_schema SET version = 2");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    // On a refusal the outcome carries the version found in the database, not the module's own.
    EXPECT_EQ(outcome.version, 2);
    EXPECT_EQ(outcome.error, "the database's schema version 2 is newer than this module's 1");
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"2"}}));
}

TEST_F(PostgresStore, AFailedMigrationLeavesTheDatabaseAsItWas) {
    // A table of that name from something else: version 1 cannot be made.
    Sql("CREATE TABLE careers (other integer)");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // What follows it is the reason for the failure and is left open.
    EXPECT_EQ(outcome.error.rfind("migrating to schema version 1: ", 0), 0u) << outcome.error;
    // Not even kerbo_schema remains, so a later attempt starts from the same state as this one.
    EXPECT_EQ(Tables(), (Rows{{"careers"}}));
}

TEST_F(PostgresStore, TopTenIsFastestFirstTiesByTheEarlierFinishAtMostTenSinceTheClear) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    AddTrack("A");
    AddTrack("other track");
    struct Best {
        const char* player;
        const char* time;
        const char* finishedAt;
    };
    // The ties are stored out of date order, so the order of insertion cannot give the expected
    // list. One fastest, three ties and p6 to p10 fill nine places; two players share time 11, and
    // the earlier date gives p11 the tenth. "fastest" has the latest date, which shows that time
    // counts before date.
    const Best bests[] = {
        {"late-tie", "5", "2026-01-03 00:00:00+00"},
        {"early-tie", "5", "2026-01-01 00:00:00+00"},
        {"middle-tie", "5", "2026-01-02 00:00:00+00"},
        {"fastest", "1", "2026-02-01 00:00:00+00"},
        {"p6", "6", "2026-01-01 00:00:00+00"},
        {"p7", "7", "2026-01-01 00:00:00+00"},
        {"p8", "8", "2026-01-01 00:00:00+00"},
        {"p9", "9", "2026-01-01 00:00:00+00"},
        {"p10", "10", "2026-01-01 00:00:00+00"},
        {"p11", "11", "2026-01-01 00:00:00+00"},
        {"eleventh", "11", "2026-01-02 00:00:00+00"},
        {"slowest", "99", "2026-01-01 00:00:00+00"},
    };
    for (const Best& best : bests) RecordFinish("A", best.player, best.time, best.finishedAt);
    // Faster than anyone on A, so it would head that list if the tracks were mixed.
    RecordFinish("other track", "quick", "0.001", "2026-01-01 00:00:00+00");
    // Not a time: never listed.
    RecordFinish("A", "broken", "NaN", "2026-01-01 00:00:00+00");

    const TopTenResult top = TopTen(Db(), "A");
    ASSERT_TRUE(top.ok) << top.error;
    std::vector<std::string> players;
    for (const TopTenEntry& entry : top.entries) players.push_back(entry.player);
    EXPECT_EQ(players, (std::vector<std::string>{"fastest", "early-tie", "middle-tie", "late-tie",
                                                 "p6", "p7", "p8", "p9", "p10", "p11"}));
    ASSERT_FALSE(top.entries.empty());
    EXPECT_EQ(top.entries[0].time, 1.0f);
    EXPECT_EQ(top.entries[0].vehicle, 411);
    EXPECT_EQ(top.entries[0].health, 987.5f);
    EXPECT_EQ(top.entries[0].level, 1);
    const AllTopTensResult all = AllTopTens(Db());
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.byTrack.size(), 2u);
    // The limit of ten holds for each track, not for the whole result.
    EXPECT_EQ(all.byTrack.at("A").size(), 10u);

    // A cleared list holds only what finished after the clear.
    Sql("UPDATE tracks SET top_cleared_at = '2026-01-15 00:00:00+00' WHERE name = 'A'");
    // No finish was deleted: the same rows are filtered by date, and only the finish of 1 February
    // is later than the clear.
    const TopTenResult cleared = TopTen(Db(), "A");
    ASSERT_EQ(cleared.entries.size(), 1u);
    EXPECT_EQ(cleared.entries[0].player, "fastest");
}

TEST_F(PostgresStore, TextsTravelAsParametersAndComeBackUnchanged) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    // Quotes, separators, SQL and COPY-like marks, and bytes that are not valid UTF-8. A text
    // pasted into the statement, or converted on the way, would fail or come back different.
    const std::string names[] = {
        "it's",      "\"quoted\"", "a|b,c", "x'); DROP TABLE tracks; --", "$1 and \\N",
        "\xCE\xDE",   // GBK, as the plugin's texts are
        "\xD5\x7C|",  // a GBK character whose second byte is '|'
    };
    for (const std::string& name : names) {
        // One parameter fills five columns, so each of them is tried with each text.
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES ($1, '', $1, $1, $1, $1)",
            {name});
        EXPECT_EQ(Sql("SELECT name, description, designer, checkpoints, levels FROM tracks"
                      " WHERE name = $1",
                      {name}),
                  (Rows{{name, name, name, name, name}}))
            << name;
        // The name serves as track and player at once, which tries it both as the search key and
        // as a returned value.
        RecordFinish(name, name, "1.234", "2026-01-01 00:00:00+00");
        const TopTenResult top = TopTen(Db(), name);
        ASSERT_TRUE(top.ok) << top.error;
        ASSERT_EQ(top.entries.size(), 1u) << name;
        EXPECT_EQ(top.entries[0].player, name);
    }
    // The SQL-looking name dropped nothing: every track is there, as stored.
    Rows stored = Sql("SELECT name FROM tracks");
    Rows expected;
    for (const std::string& name : names) expected.push_back({name});
    // Sorted here on both sides, since a database's collation need not follow the byte order that
    // std::sort uses.
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace kerbo::store
