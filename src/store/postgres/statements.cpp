#include "store/postgres/statements.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "store/postgres/bytea_text.h"
#include "store/postgres/track_rows.h"

namespace kerbo::store {
namespace {

// Saturated as the plugin saturates its counters.
#define KERBO_ADD_INT(column, parameter)             \
    "LEAST(GREATEST(" column "::bigint + " parameter \
    "::bigint, -2147483648), 2147483647)"            \
    "::integer"

// The SQL of each statement kind, one row per kind in the enum's order: its
// size is what its rows make it, and must be the count of kinds. The
// statements read as SQL, one clause a line.
// clang-format off
constexpr auto kStatements = std::to_array<const char*>({
    // kInsertFinish
    "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
    " server, finished_at) VALUES ($1, $2::bytea, $3::bytea, $4::real,"
    " $5::bigint, $6::integer, $7::real, $8::integer, $9::bytea,"
    " to_timestamp($10::double precision / 1000))"
    " ON CONFLICT (finish_id) DO NOTHING",
    // kNotify
    "SELECT pg_notify('" KERBO_NOTIFICATION_CHANNEL "', $1)",
    // kCareerTotals
    "INSERT INTO careers AS c (player, description, total_score, ranked_score, play_count,"
    " finished_count, top_ranks) VALUES ($1::bytea, $2::bytea, "
    KERBO_ADD_INT("0", "$4") ", " KERBO_ADD_INT("0", "$5") ", " KERBO_ADD_INT("0", "$6") ", "
    KERBO_ADD_INT("0", "$7") ", " KERBO_ADD_INT("0", "$8")
    ") ON CONFLICT (player) DO UPDATE SET"
    " description = CASE WHEN $3::boolean THEN EXCLUDED.description ELSE c.description END,"
    " total_score = " KERBO_ADD_INT("c.total_score", "$4") ","
    " ranked_score = " KERBO_ADD_INT("c.ranked_score", "$5") ","
    " play_count = " KERBO_ADD_INT("c.play_count", "$6") ","
    " finished_count = " KERBO_ADD_INT("c.finished_count", "$7") ","
    " top_ranks = " KERBO_ADD_INT("c.top_ranks", "$8"),
    // kCareerRank
    "INSERT INTO career_ranks AS r (player, kind, level, count)"
    " VALUES ($1::bytea, $2::smallint, $3::integer, " KERBO_ADD_INT("0", "$4") ")"
    " ON CONFLICT (player, kind, level) DO UPDATE SET count = " KERBO_ADD_INT("r.count", "$4"),
    // kPersonalBest: a best only ever improves (NaN is above every time here).
    "INSERT INTO personal_bests AS b (player, track, time)"
    " VALUES ($1::bytea, $2::bytea, $3::real)"
    " ON CONFLICT (player, track) DO UPDATE SET time = LEAST(b.time, EXCLUDED.time)",
    // kTrackPlayed
    "UPDATE tracks SET play_count = " KERBO_ADD_INT("play_count", "1")
    " WHERE name = $1::bytea",
    // kUpsertTrack: run through UpsertTrack
    nullptr,
    // kClearTopList
    "UPDATE tracks SET top_cleared_at = now() WHERE name = $1",
    // kRenameTrack: the track's finishes (its top list) go with it. Only
    // while the track still has its old name and the new one is free: a
    // rename another server made first is not followed by a second track.
    // Otherwise the statement fails, so the change it is part of (the
    // track's new content with it) does nothing. The failing cast's input is
    // not a constant, so that the planner cannot fold it into every run.
    "WITH moved AS (UPDATE tracks SET name = $2 WHERE name = $1"
    " AND NOT EXISTS (SELECT 1 FROM tracks WHERE name = $2) RETURNING name),"
    " carried AS (UPDATE finishes SET track = $2"
    " WHERE track = $1 AND EXISTS (SELECT 1 FROM moved))"
    " SELECT CASE WHEN count(*) = 1 THEN 0 ELSE ('kerbo: the track was renamed meanwhile or"
    " its new name is taken (' || count(*) || ' renamed)')::integer END FROM moved",
    // kDeleteTrack: its top list goes with it, as with its file.
    "WITH removed AS (DELETE FROM tracks WHERE name = $1::bytea)"
    " DELETE FROM finishes WHERE track = $1::bytea",
    // kClearTopListAt: the finishes this server made before the clear go,
    // whenever the clear reaches the database; a clear never brings back
    // what a later one cleared.
    "UPDATE tracks SET top_cleared_at ="
    " GREATEST(top_cleared_at, to_timestamp($2::double precision / 1000)) WHERE name = $1",
});
// clang-format on
static_assert(kStatements.size() == kStatementKindCount, "every statement kind needs its SQL");

#undef KERBO_ADD_INT

constexpr unsigned Positions(std::initializer_list<unsigned> positions) {
    unsigned bits = 0;
    for (const unsigned position : positions) bits |= 1u << position;
    return bits;
}

// The parameters of each kind that go into bytea columns (names,
// descriptions): the journal keeps their bytes, the statement takes them in
// bytea's hex form, so that no byte is read as text in the client's
// encoding. A parameter compared with or assigned to a bytea column is a
// bytea without a cast.
constexpr auto kByteaParameters = std::to_array<unsigned>({
    Positions({1, 2, 8}),  // kInsertFinish: track, player, server
    0,                     // kNotify
    Positions({0, 1}),     // kCareerTotals: player, description
    Positions({0}),        // kCareerRank: player
    Positions({0, 1}),     // kPersonalBest: player, track
    Positions({0}),        // kTrackPlayed: name
    0,                     // kUpsertTrack: UpsertTrack's own
    Positions({0}),        // kClearTopList: name
    Positions({0, 1}),     // kRenameTrack: from, to
    Positions({0}),        // kDeleteTrack: name
    Positions({0}),        // kClearTopListAt: name
});

static_assert(kByteaParameters.size() == kStatementKindCount,
              "every statement kind says which of its parameters are bytes");

std::vector<std::string> ParametersAsSent(const Statement& statement) {
    const unsigned bytea = kByteaParameters[static_cast<std::size_t>(statement.kind)];
    std::vector<std::string> sent = statement.parameters;
    for (std::size_t at = 0; at < sent.size(); ++at) {
        if ((bytea >> at) & 1u) sent[at] = ByteaParameter(sent[at]);
    }
    return sent;
}

QueryResult Run(Connection& connection, const Statement& statement) {
    if (statement.kind == StatementKind::kUpsertTrack) {
        const std::vector<std::string>& p = statement.parameters;
        return UpsertTrack(connection,
                           TrackRow{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]});
    }
    return Execute(connection, kStatements[static_cast<std::size_t>(statement.kind)],
                   ParametersAsSent(statement));
}

// The SQLSTATE decides: a transient failure keeps the change for another
// attempt, only the server's refusal of the change itself gives it up.
ApplyOutcome Failure(Connection& connection, const QueryResult& failure, std::string& error) {
    error = failure.error;
    const bool transient = IsTransientFailure(connection, failure);
    if (IsConnected(connection)) (void)Execute(connection, "ROLLBACK");
    if (transient || !IsConnected(connection)) return ApplyOutcome::kConnectionLost;
    return ApplyOutcome::kRefused;
}

// The change's id recorded in the open transaction: false when it was
// recorded before (the change is done), or the statement failed (`failed`).
bool RecordNew(Connection& connection, const Change& change, QueryResult& result) {
    result = Execute(connection,
                     "INSERT INTO applied_changes (change_id, server) VALUES ($1, $2::bytea)"
                     " ON CONFLICT (change_id) DO NOTHING RETURNING change_id",
                     {change.id, ByteaParameter(change.server)});
    return result.ok && !result.rows.empty();
}

}  // namespace

BatchOutcome ApplyChanges(Connection& connection, const std::vector<const Change*>& changes,
                          std::string& error) {
    const auto failed = [&](const QueryResult& failure) {
        return Failure(connection, failure, error) == ApplyOutcome::kConnectionLost
                   ? BatchOutcome::kConnectionLost
                   : BatchOutcome::kRefused;
    };
    QueryResult result = Execute(connection, "BEGIN");
    if (!result.ok) return failed(result);
    std::vector<std::string> payloads;
    for (const Change* change : changes) {
        const bool fresh = RecordNew(connection, *change, result);
        if (!result.ok) return failed(result);
        if (!fresh) continue;
        for (const Statement& statement : change->statements) {
            if (statement.kind == StatementKind::kNotify) {
                if (std::find(payloads.begin(), payloads.end(), statement.parameters[0]) ==
                    payloads.end()) {
                    payloads.push_back(statement.parameters[0]);
                }
                continue;
            }
            result = Run(connection, statement);
            if (!result.ok) return failed(result);
        }
    }
    for (const std::string& payload : payloads) {
        result = Run(connection, {StatementKind::kNotify, {payload}});
        if (!result.ok) return failed(result);
    }
    // A commit the server did not confirm is retried whole (the ids make
    // that safe); one it refused (a deferred check) is redone one by one.
    result = Execute(connection, "COMMIT");
    if (!result.ok) return failed(result);
    return BatchOutcome::kCommitted;
}

ApplyOutcome ApplyChange(Connection& connection, const Change& change, std::string& error) {
    QueryResult begin = Execute(connection, "BEGIN");
    if (!begin.ok) return Failure(connection, begin, error);
    QueryResult recorded;
    const bool fresh = RecordNew(connection, change, recorded);
    if (!recorded.ok) return Failure(connection, recorded, error);
    if (!fresh) {
        QueryResult rollback = Execute(connection, "ROLLBACK");
        if (!rollback.ok) return Failure(connection, rollback, error);
        return ApplyOutcome::kAlreadyApplied;
    }
    for (const Statement& statement : change.statements) {
        QueryResult result = Run(connection, statement);
        if (!result.ok) return Failure(connection, result, error);
    }
    QueryResult commit = Execute(connection, "COMMIT");
    if (!commit.ok) return Failure(connection, commit, error);
    return ApplyOutcome::kApplied;
}

}  // namespace kerbo::store
