// The keys of a track file, one row each in the order the writer writes
// them: what both readers take (data/track_file.h, data/track_scan.h), how
// the writer writes it and which database column holds it
// (store/track_rows.h). A key of the track's own is one row here and its
// field in Track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "data/track.h"

namespace kerbo::data {

// The format's version this module reads and writes; a file of a later one
// is refused.
inline constexpr std::int32_t kFileVersion = 2;

enum class TrackKeyKind : unsigned char {
    kVersion,      // the file's version: refused beyond kFileVersion, written as it
    kInteger,      // a number, written in plain decimal
    kText,         // text, written in quotes or with blanks for line breaks as needed
    kCheckpoints,  // the key is the count; the lines are word1 .. wordN
    kObjects,      // the same
    kLevels,       // "timelimit,score|...", one pair per level of the settings
    kTopList,      // the places 1 .. kTopListSize, no name of their own
};

// A column of the database's tracks table; a key without one lives in the
// row's document only.
enum class ColumnType : unsigned char { kNone, kBytea, kInteger, kText };
struct TrackColumn {
    const char* name = nullptr;
    ColumnType type = ColumnType::kNone;
    // Among the row's columns after name and document: the order of the
    // SELECT, the INSERT, store::TrackRow and the journal's upsert.
    int place = -1;
    // Whether an upsert over a row that exists sets it (a track's play count
    // is the database's own once the row is there).
    bool upserted = true;
};

struct TrackKey {
    const char* section = "";
    const char* name = "";  // the count, for a list of lines
    TrackKeyKind kind = TrackKeyKind::kInteger;
    // The field (kVersion, kInteger, kText).
    std::int32_t& (*number)(Track&) = nullptr;
    std::string& (*text)(Track&) = nullptr;
    // What a file without the key reads as.
    std::int32_t numberDefault = 0;
    const char* textDefault = "";
    // Read from files of this version on; in an older one's track the field
    // stays as a new Track has it.
    std::int32_t sinceVersion = 0;
    const char* lineWord = nullptr;  // kCheckpoints, kObjects: "Checkpoint" for Checkpoint1 ..
    TrackColumn column;
};

inline constexpr TrackKey kTrackKeys[] = {
    {.section = "FileInfo",
     .name = "Version",
     .kind = TrackKeyKind::kVersion,
     .number = [](Track& t) -> std::int32_t& { return t.version; },
     .numberDefault = kFileVersion,
     .column = {}},
    {.section = "TrackInfo",
     .name = "Description",
     .kind = TrackKeyKind::kText,
     .text = [](Track& t) -> std::string& { return t.Description; },
     .textDefault = kNoneText,
     .column = {"description", ColumnType::kBytea, 0}},
    {.section = "TrackInfo",
     .name = "Designer",
     .kind = TrackKeyKind::kText,
     .text = [](Track& t) -> std::string& { return t.Designer; },
     .textDefault = kNoneText,
     .column = {"designer", ColumnType::kBytea, 1}},
    {.section = "TrackInfo",
     .name = "PlayCount",
     .kind = TrackKeyKind::kInteger,
     .number = [](Track& t) -> std::int32_t& { return t.PlayCount; },
     .column = {"play_count", ColumnType::kInteger, 3, false}},
    {.section = "TrackInfo",
     .name = "Interior",
     .kind = TrackKeyKind::kInteger,
     .number = [](Track& t) -> std::int32_t& { return t.Interior; },
     .sinceVersion = 2,
     .column = {"interior", ColumnType::kInteger, 2}},
    {.section = "CheckpointInfo",
     .name = "Count",
     .kind = TrackKeyKind::kCheckpoints,
     .lineWord = "Checkpoint",
     .column = {"checkpoints", ColumnType::kText, 4}},
    {.section = "ObjectInfo",
     .name = "Count",
     .kind = TrackKeyKind::kObjects,
     .lineWord = "Object",
     .column = {"objects", ColumnType::kText, 5}},
    {.section = "LevelInfo",
     .name = "Data",
     .kind = TrackKeyKind::kLevels,
     .column = {"levels", ColumnType::kText, 6}},
    {.section = "LevelInfo",
     .name = "FailedScoreFix",
     .kind = TrackKeyKind::kInteger,
     .number = [](Track& t) -> std::int32_t& { return t.levelInfo.FailedScoreFix; },
     .column = {"failed_score_fix", ColumnType::kInteger, 7}},
    {.section = "PlayerTopInfo", .kind = TrackKeyKind::kTopList, .column = {}},
};

inline constexpr std::size_t kTrackKeyCount = std::size(kTrackKeys);

constexpr std::size_t KeyIndex(const TrackKey& key) {
    return static_cast<std::size_t>(&key - kTrackKeys);
}

// The field of a key of kind kVersion, kInteger or kText. The accessors take
// a Track& so that one table serves reading and writing; reading through
// them never changes the track.
inline std::int32_t NumberOf(const TrackKey& key, const Track& track) {
    return key.number(const_cast<Track&>(track));
}
inline const std::string& TextOf(const TrackKey& key, const Track& track) {
    return key.text(const_cast<Track&>(track));
}

// The keys with a column, by their place.
inline constexpr std::size_t kTrackColumnCount = [] {
    std::size_t count = 0;
    for (const TrackKey& key : kTrackKeys) count += key.column.type != ColumnType::kNone;
    return count;
}();
inline constexpr std::array<const TrackKey*, kTrackColumnCount> kColumnKeys = [] {
    std::array<const TrackKey*, kTrackColumnCount> keys{};
    for (const TrackKey& key : kTrackKeys) {
        if (key.column.type == ColumnType::kNone) continue;
        // A place out of range or taken twice stops the compilation here.
        const auto place = static_cast<std::size_t>(key.column.place);
        if (place >= keys.size() || keys[place] != nullptr) throw "column places are 0 .. n-1";
        keys[place] = &key;
    }
    return keys;
}();

}  // namespace kerbo::data
