// A change a server sends the database: an id the server made, and
// statements of a fixed set, each with its parameters. A database applies a
// change in one transaction, once: its id is recorded with it, so a change
// sent again (a journal replayed after a crash) does nothing. The journal
// holds statement kinds and parameters, never SQL: what each kind says in a
// database's dialect is that database's (PostgreSQL's: postgres/statements).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::store {

enum class StatementKind {
    kInsertFinish,  // finish id, track, player, time, time ms, vehicle, health, level,
                    // server, finished at (ms since 1970)
    kNotify,        // payload
    kCareerTotals,  // player, description, description set ("t"/"f"), and the changes of
                    // total score, ranked score, play count, finished count, top ranks
    kCareerRank,    // player, kind (0 total, 1 ranked), level, change
    kPersonalBest,  // player, track, time
    kTrackPlayed,   // name
    kUpsertTrack,   // the columns of a TrackRow, in its order
    kClearTopList,  // name (a journal of before: cleared at the database's time)
    kRenameTrack,   // from, to: only while the track has its old name, the new one free
    kDeleteTrack,   // name
    // name, cleared at (ms since 1970 by the clearing server's clock)
    kClearTopListAt,
    // Not a kind: how many there are. A new kind goes above it; the tables
    // indexed by kind (change.cpp, and each database's SQL of the kinds) then
    // fail to compile until it has a row.
    kCount,
};
inline constexpr std::size_t kStatementKindCount = static_cast<std::size_t>(StatementKind::kCount);

struct Statement {
    StatementKind kind;
    std::vector<std::string> parameters;
    friend bool operator==(const Statement&, const Statement&) = default;
};

struct Change {
    std::string id;
    std::string server;
    std::vector<Statement> statements;
};

enum class ApplyOutcome {
    kApplied,
    kAlreadyApplied,  // its id was recorded before: nothing done
    kRefused,         // the database refused a statement itself: never applied
    kConnectionLost,  // the connection went, or a passing cause: try again later
};

enum class BatchOutcome {
    kCommitted,       // every change applied (or found applied before)
    kRefused,         // the database refused a statement: nothing applied, apply one by one
    kConnectionLost,  // nothing applied (the connection went, or a passing cause);
                      // try again later
};

// The name a journal records the kind by ("insert_finish"); a name once
// written never changes.
std::string_view StatementKindName(StatementKind kind);
// The kind of a name StatementKindName gives; nullopt for any other text.
std::optional<StatementKind> StatementKindNamed(std::string_view name);
// The parameters a statement of the kind takes.
std::size_t ParameterCount(StatementKind kind);

// A float as a parameter: nine significant digits ("%.9g"), enough for any
// float to read back bit for bit (not always the shortest such text).
std::string FloatParameter(float value);

}  // namespace kerbo::store
