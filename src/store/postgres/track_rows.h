// Tracks in the database: a row's columns hold what kerbo owns of a track
// file (the value texts as the file holds them), `document` the file's
// bytes as last written, kept for the keys kerbo does not own. A row is
// read back through the track file's own reader, so a row another program
// wrote is checked (and refused) exactly as a file is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/track.h"
#include "store/postgres/connection.h"
#include "store/postgres/top_ten.h"

namespace kerbo::store {

struct StoredTrack {
    data::Track track;     // its top list from the top-ten query
    std::string document;  // the kept bytes (empty for a track made in the database)
};

// The file text of a row: `document` with every key kerbo owns set from the
// columns (a key whose text already says the same is left as it is, so an
// unchanged row gives the document back byte for byte) and the top list
// from `top` (the empty places as the file writes them). The columns after
// the document are the keys of data/track_keys.h that have one, in their
// places (also the journal's order of an upsert).
struct TrackRow {
    std::string name;
    std::string document;
    std::string description;
    std::string designer;
    std::string interior;
    std::string playCount;
    std::string checkpoints;  // one value text per line
    std::string objects;
    std::string levels;
    std::string failedScoreFix;
};
std::string TrackFileText(const TrackRow& row, const std::vector<TopTenEntry>& top);

// The columns of a track as kerbo's writer formats them (the editor's
// saves); the document becomes what the file's writer would leave of it.
TrackRow RowOfTrack(const data::Track& track, std::string document);
// The columns of a track file's text, its value texts taken as they stand
// (imports: an export gives the same bytes back).
TrackRow RowOfFileText(const std::string& name, std::string text);

// Inserts or replaces the row with the same name; play_count and the top
// list's clear time are left alone when the row exists.
QueryResult UpsertTrack(Connection& connection, const TrackRow& row);

// A name a row may have: a valid track name that is also a plain file name
// (not empty, no control byte, not "." or "..").
bool IsTrackRowName(std::string_view name);

struct TrackRowsResult {
    bool ok = false;
    std::string error;
    std::vector<TrackRow> rows;  // name order, every row as it stands
};
// Every row, or only the one named `name` when it is not null. Reads only:
// fit for the database thread.
TrackRowsResult ReadTrackRows(Connection& connection, const std::string* name = nullptr);

// The row read as the file of its text would be, with the same console
// lines (the server's thread); a row whose name cannot be a track's is
// refused with a line.
std::optional<StoredTrack> StoredTrackOf(TrackRow row, const std::vector<TopTenEntry>& top);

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
