#include "store/postgres/schema.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace kerbo::store {
namespace {

// Servers that share a database and start together migrate one at a time.
constexpr std::string_view kMigrationLockKey = "7233906185";

// Version 1. A track row and a career row keep the file's bytes as last
// written (`document`): the keys kerbo does not own survive a trip through
// the database, and an export gives the file back. The columns are the
// truth for what kerbo owns; a track's top ten is a query over its finishes
// since the list was last cleared, never a stored list.
constexpr std::string_view kVersion1[] = {
    "CREATE TABLE tracks ("
    " name text PRIMARY KEY,"
    " document bytea NOT NULL,"
    " description text NOT NULL,"
    " designer text NOT NULL,"
    " interior integer NOT NULL DEFAULT 0,"
    " play_count integer NOT NULL DEFAULT 0,"
    // The file's value texts, one line each: "x,y,z,size" and
    // "model,x,y,z,rx,ry,rz,drawdistance"; levels as LevelInfo Data.
    " checkpoints text NOT NULL,"
    " objects text NOT NULL DEFAULT '',"
    " levels text NOT NULL,"
    " failed_score_fix integer NOT NULL DEFAULT 0,"
    " top_cleared_at timestamptz NOT NULL DEFAULT '-infinity')",
    // Every change a server sends carries an id it made; a change sent again
    // (a journal replayed after a crash) finds its id here and does nothing.
    "CREATE TABLE applied_changes ("
    " change_id text PRIMARY KEY,"
    " server text NOT NULL,"
    " applied_at timestamptz NOT NULL DEFAULT now())",
    // `time` is the finish as the track file holds it (seconds, a float4
    // that reads back bit for bit); time_ms the same in milliseconds.
    "CREATE TABLE finishes ("
    " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " finish_id text NOT NULL UNIQUE,"
    " track text NOT NULL,"
    " player text NOT NULL,"
    " time real NOT NULL,"
    " time_ms bigint NOT NULL,"
    " vehicle integer NOT NULL,"
    " health real NOT NULL,"
    " level integer NOT NULL,"
    " server text NOT NULL,"
    " finished_at timestamptz NOT NULL)",
    // Carries the top ten: a track's finishes in their order, ties by the
    // earlier finish.
    "CREATE INDEX finishes_top ON finishes (track, time, finished_at, id)",
    "CREATE TABLE careers ("
    " player text PRIMARY KEY,"
    " document bytea NOT NULL DEFAULT '',"
    " description text NOT NULL,"
    " total_score integer NOT NULL DEFAULT 0,"
    " ranked_score integer NOT NULL DEFAULT 0,"
    " play_count integer NOT NULL DEFAULT 0,"
    " finished_count integer NOT NULL DEFAULT 0,"
    " top_ranks integer NOT NULL DEFAULT 0)",
    // A career's finishes per level (kind 0, TrackTotalRanks) and record
    // finishes per level (kind 1, TrackRankedRanks).
    "CREATE TABLE career_ranks ("
    " player text NOT NULL,"
    " kind smallint NOT NULL,"
    " level integer NOT NULL,"
    " count integer NOT NULL,"
    " PRIMARY KEY (player, kind, level))",
    // A career's best time on each track raced (EventInfo), in the order
    // they were first set.
    "CREATE TABLE personal_bests ("
    " id bigint GENERATED ALWAYS AS IDENTITY,"
    " player text NOT NULL,"
    " track text NOT NULL,"
    " time real NOT NULL,"
    " PRIMARY KEY (player, track))",
};

// Version 2. Names, track names, designers and descriptions are kept as
// their bytes, as the files keep them: a text column refuses what is no GBK.
// Version 1 stored what the client sent as GBK converted to the database's
// encoding, so converting back gives the bytes that were sent. The indexes
// on these columns are rebuilt by the type change.
constexpr std::string_view kVersion2[] = {
    "ALTER TABLE tracks"
    " ALTER name TYPE bytea USING convert_to(name, 'GBK'),"
    " ALTER description TYPE bytea USING convert_to(description, 'GBK'),"
    " ALTER designer TYPE bytea USING convert_to(designer, 'GBK')",
    "ALTER TABLE applied_changes ALTER server TYPE bytea USING convert_to(server, 'GBK')",
    "ALTER TABLE finishes"
    " ALTER track TYPE bytea USING convert_to(track, 'GBK'),"
    " ALTER player TYPE bytea USING convert_to(player, 'GBK'),"
    " ALTER server TYPE bytea USING convert_to(server, 'GBK')",
    "ALTER TABLE careers"
    " ALTER player TYPE bytea USING convert_to(player, 'GBK'),"
    " ALTER description TYPE bytea USING convert_to(description, 'GBK')",
    "ALTER TABLE career_ranks ALTER player TYPE bytea USING convert_to(player, 'GBK')",
    "ALTER TABLE personal_bests"
    " ALTER player TYPE bytea USING convert_to(player, 'GBK'),"
    " ALTER track TYPE bytea USING convert_to(track, 'GBK')",
};

// The statements that bring version i to i + 1, at index i.
constexpr std::span<const std::string_view> kMigrations[] = {kVersion1, kVersion2};

static_assert(std::size(kMigrations) == kModuleSchemaVersion,
              "every version needs its migration in kMigrations");

// A text of another program's row, fit for one console line.
std::string ShownVersion(std::string_view text) {
    constexpr std::size_t kMostShown = 20;
    std::string shown(text.substr(0, kMostShown));
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return text.size() > kMostShown ? shown + "..." : shown;
}

MigrationOutcome Failed(const std::string& error, int version = 0) {
    return {false, version, error};
}

bool Run(Connection& connection, std::string_view statement, std::string& error) {
    QueryResult result = Execute(connection, statement);
    if (!result.ok) error = result.error;
    return result.ok;
}

bool RunAll(Connection& connection, std::span<const std::string_view> statements,
            std::string& error) {
    for (std::string_view statement : statements) {
        if (!Run(connection, statement, error)) return false;
    }
    return true;
}

constexpr const char* kVersionQuery =
    "SELECT version::text, version IS NULL FROM kerbo_schema LIMIT 2";

// The version inside the open transaction (0 for a database without kerbo's
// tables). Whatever kerbo_schema holds is read as text: another program may
// have changed its rows or the column's type.
bool ReadVersion(Connection& connection, int& version, std::string& error) {
    QueryResult lock = Execute(connection, "SELECT pg_advisory_xact_lock($1::bigint)",
                               {std::string(kMigrationLockKey)});
    if (!lock.ok) {
        error = lock.error;
        return false;
    }
    if (!Run(connection, "CREATE TABLE IF NOT EXISTS kerbo_schema (version integer NOT NULL)",
             error)) {
        return false;
    }
    QueryResult read = Execute(connection, kVersionQuery);
    if (!read.ok) {
        error = read.error;
        return false;
    }
    const SchemaVersionRead parsed = ParseSchemaVersion(read.rows);
    version = parsed.version;
    error = parsed.error;
    return parsed.error.empty();
}

bool WriteVersion(Connection& connection, int version, std::string& error) {
    if (!Run(connection, "DELETE FROM kerbo_schema", error)) return false;
    QueryResult write =
        Execute(connection, "INSERT INTO kerbo_schema (version) VALUES ($1::integer)",
                {std::to_string(version)});
    if (!write.ok) error = write.error;
    return write.ok;
}

MigrationOutcome MigrateInTransaction(Connection& connection) {
    std::string error;
    int version = 0;
    if (!ReadVersion(connection, version, error)) return Failed(error, version);
    const int found = version;
    for (; version < kModuleSchemaVersion; ++version) {
        if (!RunAll(connection, kMigrations[static_cast<size_t>(version)], error)) {
            return Failed(
                "migrating to schema version " + std::to_string(version + 1) + ": " + error, found);
        }
    }
    if (version != found && !WriteVersion(connection, version, error)) return Failed(error, found);
    return {true, version, {}};
}

}  // namespace

std::span<const std::string_view> MigrationStatements(int version) {
    if (version < 1 || version > kModuleSchemaVersion) return {};
    return kMigrations[static_cast<std::size_t>(version - 1)];
}

SchemaVersionRead ParseSchemaVersion(const std::vector<std::vector<std::string>>& rows) {
    const std::string what = "the database's schema version";
    if (rows.empty()) return {0, {}};
    if (rows.size() > 1) return {0, what + " is in more than one row of kerbo_schema"};
    if (rows[0].size() != 2) return {0, "kerbo_schema gave no version"};
    if (rows[0][1] != "f") return {0, what + " is NULL"};
    const std::string& text = rows[0][0];
    const std::size_t digits = text.find_first_not_of("0123456789");
    if (text.empty() || digits != std::string::npos) {
        return {0, what + " \"" + ShownVersion(text) + "\" is not a version number"};
    }
    // Ten digits and more are beyond every version this module knows.
    const std::size_t significant = std::min(text.find_first_not_of('0'), text.size() - 1);
    const std::string_view number = std::string_view(text).substr(significant);
    int version = std::numeric_limits<int>::max();
    if (number.size() < 10) {
        (void)std::from_chars(number.data(), number.data() + number.size(), version);
    }
    if (version <= kModuleSchemaVersion) return {version, {}};
    return {version, what + " " + ShownVersion(number) + " is newer than this module's " +
                         std::to_string(kModuleSchemaVersion)};
}

std::string SchemaVersionFault(Connection& connection) {
    const QueryResult read = Execute(connection, kVersionQuery);
    if (!read.ok) return read.error;
    const SchemaVersionRead parsed = ParseSchemaVersion(read.rows);
    if (!parsed.error.empty() || parsed.version == kModuleSchemaVersion) return parsed.error;
    return "the database's schema version " + std::to_string(parsed.version) +
           " is older than this one's " + std::to_string(kModuleSchemaVersion) +
           " (a server's Load or kerbo-track import migrates it)";
}

MigrationOutcome MigrateSchema(Connection& connection) {
    std::string error;
    if (!Run(connection, "BEGIN", error)) return Failed(error);
    MigrationOutcome outcome = MigrateInTransaction(connection);
    // A refusal or a failure leaves the database as it was.
    if (!Run(connection, outcome.ok ? "COMMIT" : "ROLLBACK", error) && outcome.ok) {
        return Failed(error, outcome.version);
    }
    return outcome;
}

}  // namespace kerbo::store
