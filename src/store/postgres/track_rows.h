// Tracks in PostgreSQL: the rows of the tracks table (their texts and the
// file text they make: database/track_row.h), written and read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database/track_row.h"
#include "store/postgres/connection.h"
#include "store/postgres/top_ten.h"

namespace kerbo::store {

// Inserts or replaces the row with the same name; play_count and the top
// list's clear time are left alone when the row exists.
QueryResult UpsertTrack(Connection& connection, const TrackRow& row);

struct TrackRowsResult {
    bool ok = false;
    std::string error;
    std::vector<TrackRow> rows;  // name order, every row as it stands
};
// Every row, or only the one named `name` when it is not null. Reads only:
// fit for the database thread.
TrackRowsResult ReadTrackRows(Connection& connection, const std::string* name = nullptr);

struct StoredTracksResult {
    bool ok = false;
    std::string error;
    std::vector<StoredTrack> tracks;  // name order, refused rows left out (each logged as a
                                      // file would be, with its path in the tracks directory)
};
StoredTracksResult ReadStoredTracks(Connection& connection);

// One track (nullopt: no such row, or refused; `error` set on a failed query).
std::optional<StoredTrack> ReadStoredTrack(Connection& connection, const std::string& name,
                                           std::string& error);

}  // namespace kerbo::store
