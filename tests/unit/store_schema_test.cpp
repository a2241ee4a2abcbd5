/*
 * Checks the schema migration, the queries on its tables and the round trip of stored names
 * against a real PostgreSQL database. Before rows can be written, a test has to call MigrateSchema
 * or lay out version 1 by hand. Names travel as hex, through decode on the way in and encode on
 * the way out, so bytes that are valid in no encoding can still be stored and compared. A refused
 * or failed migration is checked on both sides: the outcome with its error, and the database
 * afterwards, which must be as it was. The last test parses version rows alone and needs no
 * database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "postgres_fixture.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/schema.h"
#include "store/postgres/top_ten.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The schema, its migration and the queries on it, in a throw-away database.
class PostgresSchema : public test_support::PostgresTest {
protected:
    // Limited to the public schema, so PostgreSQL's own catalogue tables stay out, and sorted so
    // that the result can be compared as a whole.
    Rows Tables() {
        return Sql(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = 'public'"
            " ORDER BY table_name");
    }

    // Needs a database at version 2, where tracks.name is bytea: decode yields bytea, which
    // version 1's text column would not take. The other columns get empty values, as the row must
    // exist but its content does not matter.
    void AddTrack(const std::string& name) {
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES (decode($1, 'hex'), '', '', '', '', '')",
            {HexOfBytes(name)});
    }

    // Finish ids are text; names any bytes.
    static std::string FinishId(const std::string& track, const std::string& player,
                                const std::string& finishedAt) {
        // Track and player are joined and turned to hex, so the id stays plain ASCII even for a
        // name such as "half\x81". The same track, player and time give the same id, which the
        // duplicate check below relies on.
        return HexOfBytes(track + "/" + player) + "/" + finishedAt;
    }

    // A finish as a server records it.
    void RecordFinish(const std::string& track, const std::string& player, const std::string& time,
                      const std::string& finishedAt, int vehicle = 411) {
        // The time is passed as text and cast to real, so a test can also send "NaN". time_ms is 0
        // in every row written here, so a query that ordered by it instead of time would fail the
        // top-ten test.
        const std::string finishId = FinishId(track, player, finishedAt);
        Sql("INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health,"
            " level, server, finished_at) VALUES ($1, decode($2, 'hex'), decode($3, 'hex'),"
            " $4::real, 0, $5::integer, 987.5, 1, 'test', $6::timestamptz)",
            {finishId, HexOfBytes(track), HexOfBytes(player), time, std::to_string(vehicle),
             finishedAt});
    }
};

TEST_F(PostgresSchema, MigratesAnEmptyDatabaseToTheModulesVersion) {
    const MigrationOutcome outcome = MigrateSchema(Db());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // A new schema version changes this number, the stored version below and the messages that end
    // in "this module's 2"; they have to be updated together.
    EXPECT_EQ(outcome.version, 2);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"2"}}));
    // Every name and description is kept as its bytes.
    EXPECT_EQ(Sql("SELECT table_name || '.' || column_name FROM information_schema.columns"
                  " WHERE table_schema = 'public' AND data_type = 'bytea' ORDER BY 1"),
              (Rows{{"applied_changes.server"},
                    {"career_ranks.player"},
                    {"careers.description"},
                    {"careers.document"},
                    {"careers.player"},
                    {"finishes.player"},
                    {"finishes.server"},
                    {"finishes.track"},
                    {"personal_bests.player"},
                    {"personal_bests.track"},
                    {"tracks.description"},
                    {"tracks.designer"},
                    {"tracks.document"},
                    {"tracks.name"}}));
    // The list is exact, so a table added or dropped by a migration has to be entered here.
    // kerbo_schema, which holds the version itself, is among them.
    EXPECT_EQ(Tables(), (Rows{{"applied_changes"},
                              {"career_ranks"},
                              {"careers"},
                              {"finishes"},
                              {"kerbo_schema"},
                              {"personal_bests"},
                              {"tracks"}}));
    // This is PostgreSQL's own rendering of the index, hence the quoted "time". The column order
    // is that of the top ten: within a track the fastest first, then the earlier finish, with the
    // id to settle what is still equal.
    EXPECT_EQ(Sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'finishes_top'"),
              (Rows{{"CREATE INDEX finishes_top ON public.finishes USING btree "
                     "(track, \"time\", finished_at, id)"}}));
    // One finish is one row, whichever server sends it again.
    RecordFinish("A", "p", "1.5", "2026-01-01 10:00:00+00");
    // Execute is used because the failure is the expected result and has to come back as a value.
    // Time, server and finishing moment differ from the row above, so the repeated finish_id is
    // what the two rows clash on.
    EXPECT_FALSE(
        Execute(Db(),
                "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health,"
                " level, server, finished_at) VALUES ($1, 'A', 'p', 1, 1, 1, 1, 1, 's', now())",
                {FinishId("A", "p", "2026-01-01 10:00:00+00")})
            .ok);
}

// The finish is recorded between the two runs, so a second run that made the tables again would
// lose it and fail the last check.
TEST_F(PostgresSchema, MigratingAgainChangesNothing) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    RecordFinish("A", "p", "1.5", "2026-01-01 10:00:00+00");
    const MigrationOutcome again = MigrateSchema(Db());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.version, 2);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"2"}}));
    EXPECT_EQ(Sql("SELECT convert_from(player, 'GBK'), time FROM finishes"), (Rows{{"p", "1.5"}}));
}

TEST_F(PostgresSchema, RefusesADatabaseOfANewerVersionAndLeavesIt) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    Sql("UPDATE kerbo_schema SET version = 3");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    // A refused database still reports the version found in it, 3, and not the module's own 2 or a
    // zero.
    EXPECT_EQ(outcome.version, 3);
    EXPECT_EQ(outcome.error, "the database's schema version 3 is newer than this module's 2");
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"3"}}));
}

// Another program may have changed the row or the column's type: whatever it
// holds is refused with the version line, the database left as it is.
TEST_F(PostgresSchema, RefusesASchemaVersionRowItCannotReadAndLeavesIt) {
    // The statements turn a valid version table into the case's state; the error is compared
    // whole, not by its beginning.
    struct Case {
        std::vector<std::string> statements;
        std::string error;
    };
    const std::string version = "the database's schema version ";
    // A number that can be read but is too high is shown bare, and anything else in quotes. 1e400
    // has 401 digits, so only its first ones are shown, followed by "...". The line break in E'
    // 2\n' comes out as "?", which keeps the message on one line. Two rows are refused even when
    // both say 2.
    const Case cases[] = {
        {{"UPDATE kerbo_schema SET version = -1000"},
         version + "\"-1000\" is not a version number"},
        {{"UPDATE kerbo_schema SET version = -1"}, version + "\"-1\" is not a version number"},
        {{"UPDATE kerbo_schema SET version = 2147483647"},
         version + "2147483647 is newer than this module's 2"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE bigint",
          "UPDATE kerbo_schema SET version = 99999999999"},
         version + "99999999999 is newer than this module's 2"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE numeric",
          "UPDATE kerbo_schema SET version = 1e400"},
         version + "10000000000000000000... is newer than this module's 2"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE numeric",
          "UPDATE kerbo_schema SET version = 1.5"},
         version + "\"1.5\" is not a version number"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE text",
          "UPDATE kerbo_schema SET version = 'x'"},
         version + "\"x\" is not a version number"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE text",
          "UPDATE kerbo_schema SET version = E' 2\\n'"},
         version + "\" 2?\" is not a version number"},
        {{"ALTER TABLE kerbo_schema ALTER version TYPE text",
          "UPDATE kerbo_schema SET version = ''"},
         version + "\"\" is not a version number"},
        {{"ALTER TABLE kerbo_schema ALTER version DROP NOT NULL",
          "UPDATE kerbo_schema SET version = NULL"},
         version + "is NULL"},
        {{"INSERT INTO kerbo_schema VALUES (2)"},
         version + "is in more than one row of kerbo_schema"},
        {{"INSERT INTO kerbo_schema VALUES (1)"},
         version + "is in more than one row of kerbo_schema"},
    };
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    // This track is added once and never touched by the cases, so finding it after the loop shows
    // that no refusal along the way cost any data.
    AddTrack("kept");
    for (const Case& c : cases) {
        // The cases change the column's type, drop its NOT NULL or add rows, so the table is
        // rebuilt each time with a single integer 2. Without this the next case would start from
        // the last one's damage.
        Sql("DROP TABLE kerbo_schema");
        Sql("CREATE TABLE kerbo_schema (version integer NOT NULL)");
        Sql("INSERT INTO kerbo_schema VALUES (2)");
        for (const std::string& statement : c.statements) Sql(statement);
        // The cast to text lets one query read the column whether it is integer, bigint, numeric
        // or text, and the ordering makes the two-row cases comparable.
        const Rows before = Sql("SELECT version::text FROM kerbo_schema ORDER BY 1");
        const MigrationOutcome outcome = MigrateSchema(Db());
        EXPECT_FALSE(outcome.ok) << c.error;
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(Sql("SELECT version::text FROM kerbo_schema ORDER BY 1"), before) << c.error;
    }
    EXPECT_EQ(Sql("SELECT convert_from(name, 'GBK') FROM tracks"), (Rows{{"kept"}}));
}

// A database that version 1 made from a server's texts (sent as GBK, stored
// in the database's encoding) keeps every one of them as the bytes sent.
TEST_F(PostgresSchema, MigratesAVersion1DatabaseToTheBytesItsServersSent) {
    // Version 1 is laid out by hand, since MigrateSchema would go straight on to version 2. The
    // version table is created separately from the statements of step 1, and its row of 1 is what
    // makes the later call start from there.
    Sql("BEGIN");
    for (const std::string_view statement : MigrationStatements(1)) Sql(std::string(statement));
    Sql("CREATE TABLE kerbo_schema (version integer NOT NULL)");
    Sql("INSERT INTO kerbo_schema VALUES (1)");
    Sql("COMMIT");
    const std::string track = "\xC8\xFC\xB5\xC0 1";          // 赛道 1 in GBK
    const std::string player = "O'Brien\xCE\xDE";            // with 无
    // The backslash is deliberate: PostgreSQL reads backslashes as escapes when it casts text to
    // bytea, so a migration using a bare cast would fail or alter this text.
    const std::string description = "back\\slash \xD2\xBB";  // with 一
    // These become $1, $2 and $3 below, where the designer takes $2. That is why the player's
    // bytes are expected in tracks.designer, and likewise in finishes.server.
    const std::vector<std::string> texts = {track, player, description};
    // As version 1's statements took them: text parameters in the client's GBK.
    Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
        " VALUES ($1, '', $3, $2, '', '')",
        texts);
    Sql("INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
        " server, finished_at) VALUES ('f1', $1, $2, 12.5, 12500, 411, 1000, 0, $2, now())",
        {track, player});
    Sql("INSERT INTO careers (player, description) VALUES ($1, $2)", {player, description});
    Sql("INSERT INTO career_ranks VALUES ($1, 0, 0, 1)", {player});
    Sql("INSERT INTO personal_bests (player, track, time) VALUES ($1, $2, 12.5)", {player, track});
    Sql("INSERT INTO applied_changes (change_id, server) VALUES ('c1', $1)", {player});
    // What the database held as text is its own encoding's, not the bytes sent.
    ASSERT_NE(Sql("SELECT encode(convert_to(name, 'UTF8'), 'hex') FROM tracks"),
              (Rows{{HexOfBytes(track)}}));

    // From here each text column is compared with the hex of the bytes first sent. 赛道 takes four
    // bytes in GBK but six in UTF-8, so a migration that kept the database's own encoding would
    // show at once.
    const MigrationOutcome outcome = MigrateSchema(Db());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.version, 2);
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"2"}}));
    const std::string t = HexOfBytes(track), p = HexOfBytes(player), d = HexOfBytes(description);
    EXPECT_EQ(Sql("SELECT encode(name, 'hex'), encode(description, 'hex'),"
                  " encode(designer, 'hex') FROM tracks"),
              (Rows{{t, d, p}}));
    EXPECT_EQ(Sql("SELECT encode(track, 'hex'), encode(player, 'hex'), encode(server, 'hex')"
                  " FROM finishes"),
              (Rows{{t, p, p}}));
    EXPECT_EQ(Sql("SELECT encode(player, 'hex'), encode(description, 'hex') FROM careers"),
              (Rows{{p, d}}));
    EXPECT_EQ(Sql("SELECT encode(player, 'hex') FROM career_ranks"), (Rows{{p}}));
    EXPECT_EQ(Sql("SELECT encode(player, 'hex'), encode(track, 'hex') FROM personal_bests"),
              (Rows{{p, t}}));
    EXPECT_EQ(Sql("SELECT encode(server, 'hex') FROM applied_changes"), (Rows{{p}}));
    // The readers give the bytes back, and the keys still hold.
    const TopTenResult top = TopTen(Db(), track);
    ASSERT_TRUE(top.ok) << top.error;
    ASSERT_EQ(top.entries.size(), 1u);
    EXPECT_EQ(top.entries[0].player, player);
    StoredCareer career;
    std::string error;
    ASSERT_EQ(ReadCareer(Db(), player, career, error), CareerRead::kFound) << error;
    EXPECT_EQ(career.profile.Description, description);
    // The single entry is the row put into personal_bests above: the career's events are read from
    // that table, and its track name has to come back in GBK bytes as well.
    ASSERT_EQ(career.profile.EventInfo.size(), 1u);
    EXPECT_EQ(career.profile.EventInfo[0].track, track);
    // The player's bytes are already in careers, so a second row with them must fail. This shows
    // that the key survived the change of column type.
    EXPECT_FALSE(Execute(Db(),
                         "INSERT INTO careers (player, description) VALUES (decode($1, 'hex'), '')",
                         {p})
                     .ok);
    // The definition has to be the same as in a database made new at version 2, so that both kinds
    // of database serve the top ten alike.
    EXPECT_EQ(Sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'finishes_top'"),
              (Rows{{"CREATE INDEX finishes_top ON public.finishes USING btree "
                     "(track, \"time\", finished_at, id)"}}));
}

// A version 1 database holding a text version 2 cannot keep as GBK (another
// program's) stays at version 1, untouched.
TEST_F(PostgresSchema, AVersion1DatabaseThatCannotBeMigratedIsLeftAsItWas) {
    Sql("BEGIN");
    for (const std::string_view statement : MigrationStatements(1)) Sql(std::string(statement));
    Sql("CREATE TABLE kerbo_schema (version integer NOT NULL)");
    Sql("INSERT INTO kerbo_schema VALUES (1)");
    Sql("COMMIT");
    // U+1F600, which GBK has not.
    Sql("INSERT INTO careers (player, description) VALUES ('p', convert_from('\\xf09f9880', "
        "'UTF8'))");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    // Finding the prefix at position 0 means the message starts with it. What follows is left
    // unchecked, as its wording depends on why the step failed.
    EXPECT_EQ(outcome.error.rfind("migrating to schema version 2: ", 0), 0u) << outcome.error;
    // Both the version row and the column type are checked, since the step changes several tables
    // and may fail after some are done. Nothing of it may stay behind, or the database would be
    // neither version.
    EXPECT_EQ(Sql("SELECT version FROM kerbo_schema"), (Rows{{"1"}}));
    EXPECT_EQ(Sql("SELECT data_type FROM information_schema.columns"
                  " WHERE table_name = 'careers' AND column_name = 'player'"),
              (Rows{{"text"}}));
}

TEST_F(PostgresSchema, AFailedMigrationLeavesTheDatabaseAsItWas) {
    // A table of that name from something else: version 1 cannot be made.
    Sql("CREATE TABLE careers (other integer)");
    const MigrationOutcome outcome = MigrateSchema(Db());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.rfind("migrating to schema version 1: ", 0), 0u) << outcome.error;
    // Only the table made by this test is left. Whatever version 1 created before it met the name
    // already taken, kerbo_schema included, has to be gone again.
    EXPECT_EQ(Tables(), (Rows{{"careers"}}));
}

TEST_F(PostgresSchema, TopTenIsFastestFirstTiesByTheEarlierFinishAtMostTenSinceTheClear) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    AddTrack("A");
    AddTrack("other track");
    struct Best {
        const char* player;
        const char* time;
        const char* finishedAt;
    };
    // The three finishes at 5 seconds are entered out of date order, so the order of insertion
    // cannot pass for the right one. Of the two at 11 seconds, p11 finished a day earlier and
    // takes the tenth place, which leaves "eleventh" out. "fastest" is dated February for the sake
    // of the clear further down.
    const Best bests[] = {
        {"late-tie", "5", "2026-01-03 00:00:00+00"},   {"early-tie", "5", "2026-01-01 00:00:00+00"},
        {"middle-tie", "5", "2026-01-02 00:00:00+00"}, {"fastest", "1", "2026-02-01 00:00:00+00"},
        {"p6", "6", "2026-01-01 00:00:00+00"},         {"p7", "7", "2026-01-01 00:00:00+00"},
        {"p8", "8", "2026-01-01 00:00:00+00"},         {"p9", "9", "2026-01-01 00:00:00+00"},
        {"p10", "10", "2026-01-01 00:00:00+00"},       {"p11", "11", "2026-01-01 00:00:00+00"},
        {"eleventh", "11", "2026-01-02 00:00:00+00"},  {"slowest", "99", "2026-01-01 00:00:00+00"},
    };
    for (const Best& best : bests) RecordFinish("A", best.player, best.time, best.finishedAt);
    // A faster time on another track: if the query did not keep to the track asked for, this
    // player would head the list of A.
    RecordFinish("other track", "quick", "0.001", "2026-01-01 00:00:00+00");
    // Not a time: never listed.
    RecordFinish("A", "broken", "NaN", "2026-01-01 00:00:00+00");

    const TopTenResult top = TopTen(Db(), "A");
    ASSERT_TRUE(top.ok) << top.error;
    std::vector<std::string> players;
    for (const TopTenEntry& entry : top.entries) players.push_back(entry.player);
    EXPECT_EQ(players, (std::vector<std::string>{"fastest", "early-tie", "middle-tie", "late-tie",
                                                 "p6", "p7", "p8", "p9", "p10", "p11"}));
    // The test stops here on an empty list, because reading entries[0] below would then be
    // undefined behaviour.
    ASSERT_FALSE(top.entries.empty());
    EXPECT_EQ(top.entries[0].time, 1.0f);
    EXPECT_EQ(top.entries[0].vehicle, 411);
    EXPECT_EQ(top.entries[0].health, 987.5f);
    EXPECT_EQ(top.entries[0].level, 1);
    const AllTopTensResult all = AllTopTens(Db());
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.byTrack.size(), 2u);
    // The limit of ten holds for each track by itself. A limit over the whole result would leave A
    // with fewer, since the other track's faster entry would take a place.
    EXPECT_EQ(all.byTrack.at("A").size(), 10u);

    // A cleared list holds only what finished after the clear.
    Sql("UPDATE tracks SET top_cleared_at = '2026-01-15 00:00:00+00' WHERE name = 'A'");
    // The clear is set to 15 January. Only "fastest", of 1 February, finished after it; the tied
    // times are from the first three days of January. No finish is deleted, the tracks row alone
    // decides what is listed.
    const TopTenResult cleared = TopTen(Db(), "A");
    ASSERT_EQ(cleared.entries.size(), 1u);
    EXPECT_EQ(cleared.entries[0].player, "fastest");
}

TEST_F(PostgresSchema, TextsTravelAsParametersAndComeBackUnchanged) {
    ASSERT_TRUE(MigrateSchema(Db()).ok);
    // Each name would break a different shortcut: pasting into SQL, splitting at '|' or ',',
    // expanding "$1", or treating "\N" as a null. The GBK character ending in the byte '|' would
    // be cut by a bytewise split, and "half\x81" ends in a first byte without its second.
    const std::string names[] = {
        "it's",      "\"quoted\"", "a|b,c", "x'); DROP TABLE tracks; --", "$1 and \\N",
        "\xCE\xDE",   // GBK, as the plugin's texts are
        "\xD5\x7C|",  // a GBK character whose second byte is '|'
        "half\x81",   // no GBK
    };
    for (const std::string& name : names) {
        const std::string hex = HexOfBytes(name);
        // $2 fills the checkpoints and levels columns, which are text and not bytea. A text
        // parameter has to be valid in the client's encoding, so the name that is no GBK is
        // replaced by an empty string there and travels only as hex.
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES (decode($1, 'hex'), '', decode($1, 'hex'), decode($1, 'hex'), $2, $2)",
            {hex, name == "half\x81" ? "" : name});
        EXPECT_EQ(Sql("SELECT encode(name, 'hex'), encode(description, 'hex'),"
                      " encode(designer, 'hex') FROM tracks WHERE name = decode($1, 'hex')",
                      {hex}),
                  (Rows{{hex, hex, hex}}))
            << name;
        RecordFinish(name, name, "1.234", "2026-01-01 00:00:00+00");
        const TopTenResult top = TopTen(Db(), name);
        ASSERT_TRUE(top.ok) << top.error;
        ASSERT_EQ(top.entries.size(), 1u) << name;
        EXPECT_EQ(top.entries[0].player, name);
    }
    // The SQL-looking name dropped nothing: every track is there, as stored.
    Rows stored = Sql("SELECT encode(name, 'hex') FROM tracks");
    Rows expected;
    for (const std::string& name : names) expected.push_back({HexOfBytes(name)});
    // The table returns its rows in no promised order, so both lists are sorted. Both hold hex
    // strings, so sorting puts equal contents in equal order.
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

// A row is the version as text and a flag that is "t" for NULL. No row at all means version 0
// without an error. A number above the module's is refused but still reported, while an unreadable
// value gives 0 with an error, so the error and not the version tells the two zeros apart.
TEST(SchemaVersion, OnlyAVersionNumberInOneRowIsRead) {
    struct Case {
        std::vector<std::vector<std::string>> rows;
        int version;
        bool refused;
    };
    // Leading zeros do not count, so twenty digits ending in 3 are read as 3. 4294967298 is 2 to
    // the 32nd plus 2: cut to 32 bits it would pass as the current version 2, so it is held at
    // 2147483647 and refused. A sign, a trailing space or a missing flag column is refused as
    // well.
    const Case cases[] = {
        {{}, 0, false},
        {{{"0", "f"}}, 0, false},
        {{{"2", "f"}}, 2, false},
        {{{"0001", "f"}}, 1, false},
        {{{"3", "f"}}, 3, true},
        {{{"00000000000000000003", "f"}}, 3, true},
        {{{"4294967298", "f"}}, 2147483647, true},
        {{{"+1", "f"}}, 0, true},
        {{{"1 ", "f"}}, 0, true},
        {{{"", "t"}}, 0, true},
        {{{"1"}}, 0, true},
        {{{"1", "f"}, {"1", "f"}}, 0, true},
    };
    for (const Case& c : cases) {
        const SchemaVersionRead read = ParseSchemaVersion(c.rows);
        // The case without rows has no first cell to use as a label, so it gets a text of its own.
        const std::string shown = c.rows.empty() ? "no row" : c.rows[0][0];
        EXPECT_EQ(read.version, c.version) << shown;
        EXPECT_EQ(!read.error.empty(), c.refused) << shown << ": " << read.error;
    }
}

}  // namespace
}  // namespace kerbo::store
