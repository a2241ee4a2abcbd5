// A change a server sends the database: an id the server made, and
// statements of a fixed set, each with its parameters. The database thread
// applies a change in one transaction, once: its id is recorded with it, so
// a change sent again (a journal replayed after a crash) does nothing. The
// journal holds statement kinds and parameters, never SQL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/postgres/connection.h"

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
    // indexed by kind (change.cpp) then fail to compile until it has a row.
    kCount,
};
inline constexpr std::size_t kStatementKindCount = static_cast<std::size_t>(StatementKind::kCount);

// The channel kerbo's servers notify each other on (kNotify) and listen to:
// a literal, so that the SQL texts that name it are literals too.
#define KERBO_NOTIFICATION_CHANNEL "kerbo"
inline constexpr std::string_view kNotificationChannel = KERBO_NOTIFICATION_CHANNEL;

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
    kRefused,         // the database refused a statement (its SQLSTATE): never applied
    kConnectionLost,  // the connection went, or a transient SQLSTATE: try again later
};

ApplyOutcome ApplyChange(Connection& connection, const Change& change, std::string& error);

enum class BatchOutcome {
    kCommitted,       // every change applied (or found applied before)
    kRefused,         // the database refused a statement: nothing applied, apply one by one
    kConnectionLost,  // nothing applied (the connection went, or a transient SQLSTATE);
                      // try again later
};

// Several changes in one transaction, each still once (its id), their
// notifications sent once each at the end: one commit, one flush, and one
// notification per track for a burst of finishes.
BatchOutcome ApplyChanges(Connection& connection, const std::vector<const Change*>& changes,
                          std::string& error);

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
