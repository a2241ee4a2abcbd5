/*
 * Applies changes to PostgreSQL so that each takes effect once, and writes them as journal lines
 * that can be read back. A change is an id, a server and a list of statements; its id goes into
 * applied_changes in the same transaction as its statements, so a repeated attempt finds the id
 * and skips the work. ApplyChanges commits many changes together, ApplyChange a single one, and
 * both hand errors to Failure, which rolls back and decides between retrying and giving up.
 * JournalLine and ChangeOfJournalLine are inverses and share the escaping helpers.
 */
#include "store/change.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "store/track_rows.h"

namespace kerbo::store {
namespace {

// Saturated as the plugin saturates its counters.
#define KERBO_ADD_INT(column, parameter)             \
    "LEAST(GREATEST(" column "::bigint + " parameter \
    "::bigint, -2147483648), 2147483647)"            \
    "::integer"

// Indexed by the StatementKind value, as is kParameterCounts, so both arrays and the enum must
// keep one order. JournalLine writes that number too, so moving an entry would change the meaning
// of lines already written. Counter sums are widened to bigint before they are limited: 2147483647
// plus 1 stays 2147483647 instead of raising an integer overflow error.
constexpr std::array<const char*, 10> kStatements = {
    // kInsertFinish
    "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
    " server, finished_at) VALUES ($1, $2, $3, $4::real, $5::bigint, $6::integer, $7::real,"
    " $8::integer, $9, to_timestamp($10::double precision / 1000))"
    " ON CONFLICT (finish_id) DO NOTHING",
    // kNotify
    "SELECT pg_notify('kerbo', $1)",
    // kCareerTotals
    "INSERT INTO careers AS c (player, description, total_score, ranked_score, play_count,"
    " finished_count, top_ranks) VALUES ($1, $2, " KERBO_ADD_INT("0", "$4") ", " KERBO_ADD_INT(
        "0", "$5") ", " KERBO_ADD_INT("0", "$6") ", " KERBO_ADD_INT("0", "$7") ", " KERBO_ADD_INT("0",
                                                                                              "$8")
    ") ON CONFLICT (player) DO UPDATE SET"
    " description = CASE WHEN $3::boolean THEN EXCLUDED.description ELSE c.description END,"
    " total_score = " KERBO_ADD_INT("c.total_score", "$4") ","
    " ranked_score = " KERBO_ADD_INT("c.ranked_score", "$5") ","
    " play_count = " KERBO_ADD_INT("c.play_count", "$6") ","
    " finished_count = " KERBO_ADD_INT("c.finished_count", "$7") ","
    " top_ranks = " KERBO_ADD_INT("c.top_ranks", "$8"),
    // kCareerRank
    "INSERT INTO career_ranks AS r (player, kind, level, count)"
    " VALUES ($1, $2::smallint, $3::integer, " KERBO_ADD_INT("0", "$4") ")"
    " ON CONFLICT (player, kind, level) DO UPDATE SET count = " KERBO_ADD_INT("r.count", "$4"),
    // kPersonalBest: a best only ever improves (NaN is above every time here).
    "INSERT INTO personal_bests AS b (player, track, time) VALUES ($1, $2, $3::real)"
    " ON CONFLICT (player, track) DO UPDATE SET time = LEAST(b.time, EXCLUDED.time)",
    // kTrackPlayed
    "UPDATE tracks SET play_count = " KERBO_ADD_INT("play_count", "1") " WHERE name = $1",
    // kUpsertTrack: run through UpsertTrack
    nullptr,
    // kClearTopList
    "UPDATE tracks SET top_cleared_at = now() WHERE name = $1",
    // kRenameTrack: the track's finishes (its top list) go with it.
    "WITH moved AS (UPDATE tracks SET name = $2 WHERE name = $1)"
    " UPDATE finishes SET track = $2 WHERE track = $1",
    // kDeleteTrack: its top list goes with it, as with its file.
    "WITH removed AS (DELETE FROM tracks WHERE name = $1)"
    " DELETE FROM finishes WHERE track = $1",
};

#undef KERBO_ADD_INT

// The parameters of each kind; a journal line with another count is refused.
constexpr std::array<std::size_t, 10> kParameterCounts = {10, 1, 8, 4, 3, 1, 10, 1, 2, 1};

// kUpsertTrack has no text in kStatements and must branch off before the lookup. It reads ten
// parameters by index without checking; for journal lines the count was checked in
// ChangeOfJournalLine.
QueryResult Run(Connection& connection, const Statement& statement) {
    if (statement.kind == StatementKind::kUpsertTrack) {
        const std::vector<std::string>& p = statement.parameters;
        return UpsertTrack(connection,
                           TrackRow{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]});
    }
    return Execute(connection, kStatements[static_cast<std::size_t>(statement.kind)],
                   statement.parameters);
}

// The SQLSTATE decides: a transient failure keeps the change for another
// attempt, only the server's refusal of the change itself gives it up.
ApplyOutcome Failure(Connection& connection, const QueryResult& failure, std::string& error) {
    error = failure.error;
    // Judged before the ROLLBACK, so that the answer concerns the failure itself and not what the
    // rollback does to the connection.
    const bool transient = IsTransientFailure(connection, failure);
    if (IsConnected(connection)) (void)Execute(connection, "ROLLBACK");
    // The connection is asked again because the ROLLBACK may have lost it. Without a connection
    // even a refusal is reported as kConnectionLost, so the change is kept.
    if (transient || !IsConnected(connection)) return ApplyOutcome::kConnectionLost;
    return ApplyOutcome::kRefused;
}

// Tabs separate fields and a newline ends the line, so neither may appear raw inside a field. The
// backslash is doubled to keep a real tab apart from a backslash followed by the letter t.
void AppendEscaped(std::string& line, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
}

// Undoes AppendEscaped while splitting at raw tabs. Empty fields are kept: two tabs in a row give
// an empty field between them, and an empty line gives one empty field.
std::optional<std::vector<std::string>> SplitEscaped(std::string_view line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c != '\\') {
            fields.back() += c;
        } else if (++i < line.size()) {
            const char e = line[i];
            if (e == '\\')
                fields.back() += '\\';
            else if (e == 't')
                fields.back() += '\t';
            else if (e == 'n')
                fields.back() += '\n';
            else if (e == 'r')
                fields.back() += '\r';
            else
                return std::nullopt;
        } else {
            // A lone backslash at the end, as a line cut off inside an escape would have, refuses
            // the whole line.
            return std::nullopt;
        }
    }
    return fields;
}

// Takes plain digits only, with no sign or space, and at most four of them, so the value stays at
// or below 9999 and cannot overflow. On false the count may hold a partial value, such as 12 for
// "12a".
bool ParseCount(const std::string& text, std::size_t& count) {
    if (text.empty() || text.size() > 4) return false;
    count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// The change's id recorded in the open transaction: false when it was
// recorded before (the change is done), or the statement failed (`failed`).
bool RecordNew(Connection& connection, const Change& change, QueryResult& result) {
    result = Execute(connection,
                     "INSERT INTO applied_changes (change_id, server) VALUES ($1, $2)"
                     " ON CONFLICT (change_id) DO NOTHING RETURNING change_id",
                     {change.id, change.server});
    // RETURNING yields a row only when the insert happened, so success without rows means a known
    // id. Callers must look at result.ok first, because false alone does not tell a duplicate from
    // a failure.
    return result.ok && !result.rows.empty();
}

}  // namespace

// One transaction covers the whole batch: a single failing statement undoes every change in it,
// and the outcome speaks for all of them.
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
        // This also covers the same id twice in one batch, as the second insert meets the row of
        // the first.
        if (!fresh) continue;
        for (const Statement& statement : change->statements) {
            if (statement.kind == StatementKind::kNotify) {
                // Equal payloads are sent once per batch, in order of first appearance: five
                // changes announcing the same payload cause one notification.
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
    // PostgreSQL delivers notifications at commit, so a listener that reads the tables on
    // receiving one finds the batch's rows, and a rollback sends nothing.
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

// Runs the statements in their own order, notifications included, without gathering them as
// ApplyChanges does.
ApplyOutcome ApplyChange(Connection& connection, const Change& change, std::string& error) {
    QueryResult begin = Execute(connection, "BEGIN");
    if (!begin.ok) return Failure(connection, begin, error);
    QueryResult recorded;
    const bool fresh = RecordNew(connection, change, recorded);
    if (!recorded.ok) return Failure(connection, recorded, error);
    if (!fresh) {
        // Nothing was written, so the rollback only closes the transaction and leaves the
        // connection ready for the next BEGIN.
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

// Layout: id, server, then for each statement its kind, its parameter count and the parameters. A
// change "7" from server "s" with one kTrackPlayed for "oval" gives the fields 7, s, 5, 1, oval.
std::string JournalLine(const Change& change) {
    std::string line;
    AppendEscaped(line, change.id);
    line += '\t';
    AppendEscaped(line, change.server);
    for (const Statement& statement : change.statements) {
        line += '\t' + std::to_string(static_cast<int>(statement.kind)) + '\t' +
                std::to_string(statement.parameters.size());
        for (const std::string& parameter : statement.parameters) {
            line += '\t';
            AppendEscaped(line, parameter);
        }
    }
    // The only raw newline in the line, so a reader can split the journal at newlines.
    line += '\n';
    return line;
}

// Expects the line without its final newline, which would otherwise become part of the last
// parameter. For the fields 7, s, 5, 1, oval the loop starts at 2, takes one parameter from index
// 4 and ends at 5.
std::optional<Change> ChangeOfJournalLine(std::string_view line) {
    std::optional<std::vector<std::string>> fields = SplitEscaped(line);
    if (!fields || fields->size() < 2 || (*fields)[0].empty()) return std::nullopt;
    Change change{(*fields)[0], (*fields)[1], {}};
    for (std::size_t at = 2; at < fields->size();) {
        std::size_t kind = 0;
        std::size_t count = 0;
        // The order of the tests matters: the bounds come before the reads, and kind is checked
        // against the table size before it indexes kParameterCounts.
        if (at + 1 >= fields->size() || !ParseCount((*fields)[at], kind) ||
            kind >= kStatements.size() || !ParseCount((*fields)[at + 1], count) ||
            count != kParameterCounts[kind] || at + 2 + count > fields->size()) {
            return std::nullopt;
        }
        const auto first = fields->begin() + static_cast<std::ptrdiff_t>(at + 2);
        change.statements.push_back({static_cast<StatementKind>(kind),
                                     {first, first + static_cast<std::ptrdiff_t>(count)}});
        at += 2 + count;
    }
    // A line with only an id and a server is refused, so a change without statements does not
    // survive the round trip.
    if (change.statements.empty()) return std::nullopt;
    return change;
}

std::string FloatParameter(float value) {
    char text[32];
    // Nine significant digits are enough to read back the same float: 0.1f is written as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace kerbo::store
