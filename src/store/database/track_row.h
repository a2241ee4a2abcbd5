// A track as a database holds it, whatever the database's kind: a row's
// columns hold what kerbo owns of a track file (the value texts as the file
// holds them), `document` the file's bytes as last written, kept for the
// keys kerbo does not own. A row is read back through the track file's own
// reader, so a row another program wrote is checked (and refused) exactly
// as a file is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/track.h"
#include "data/track_keys.h"

namespace kerbo::store {

// A place of a track's top ten, as a database gives it.
struct TopTenEntry {
    std::string player;
    float time = 0.0f;  // seconds, bit for bit as recorded
    int vehicle = 0;
    float health = 0.0f;
    int level = 0;
};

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

// The text of a track key's column in a row (a key with a column).
std::string& ColumnText(TrackRow& row, const data::TrackKey& key);
const std::string& ColumnText(const TrackRow& row, const data::TrackKey& key);

// A name a row may have: a valid track name that is also a plain file name
// (not empty, no control byte, not "." or "..").
bool IsTrackRowName(std::string_view name);

// The row read as the file of its text would be, with the same console
// lines (the server's thread); a row whose name cannot be a track's is
// refused with a line.
std::optional<StoredTrack> StoredTrackOf(TrackRow row, const std::vector<TopTenEntry>& top);

}  // namespace kerbo::store
