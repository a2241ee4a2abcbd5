#include "store/postgres/track_rows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "data/ini_lists.h"
#include "data/profile_file.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "data/track_values.h"
#include "host/log.h"
#include "ini/ini.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/document_keys.h"
#include "store/postgres/row_values.h"

namespace kerbo::store {
namespace {

using ini::IniFile;

// The bytea columns come in hex (RowOf decodes them).
constexpr const char* kRowColumns =
    "encode(name, 'hex'), encode(document, 'hex'), encode(description, 'hex'),"
    " encode(designer, 'hex'), interior, play_count, checkpoints, objects, levels,"
    " failed_score_fix";
constexpr std::size_t kRowColumnCount = 10;

// Value texts never hold a line break (a file's line ends end them): each
// is followed by one, so an empty line is one too. A last line without its
// break (another program's row) reads the same.
std::vector<std::string> LinesOf(const std::string& column) {
    std::vector<std::string> lines = data::SplitList(column, '\n');
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string column;
    for (const std::string& line : lines) column += line + '\n';
    return column;
}

// The first `count` elements, as the writer writes them.
template <typename Element, typename Format>
std::string FormattedLines(const std::vector<Element>& elements, std::uint32_t count,
                           Format format) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, elements.size()); ++i) {
        lines.push_back(format(elements[i]));
    }
    return JoinedLines(lines);
}

// The lines word1 .. wordN of a section, N its Count as the reader takes
// it; a missing key is an empty line, so the row keeps what the reader
// counts. Keys that cannot be there (beyond the file's size) are not made.
std::string NumberedValues(const IniFile& file, const char* section, const char* word,
                           std::size_t fileSize) {
    const std::int32_t count = file.GetInt(section, "Count", 0);
    const std::size_t last = std::min<std::size_t>(std::max<std::int32_t>(count, 0), fileSize);
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= last; ++i) {
        lines.push_back(file.Find(section, word + std::to_string(i)).value_or(""));
    }
    return JoinedLines(lines);
}

std::string IntText(const IniFile& file, const char* section, const char* key) {
    return std::to_string(file.GetInt(section, key, 0));
}

// A negative count reads as no lines, as a count of 0 does.
void SetNumberedValues(IniFile& file, const char* section, const char* word,
                       const std::string& column) {
    const std::vector<std::string> lines = LinesOf(column);
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(lines.size(), std::numeric_limits<std::int32_t>::max()));
    if (std::max(file.GetInt(section, "Count", 0), 0) != count) {
        data::WriteIniInt(file, section, "Count", count);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SetTextWhereDifferent(file, section, word + std::to_string(i + 1), lines[i], "");
    }
}

data::TopEntry EntryOf(const TopTenEntry& entry) {
    return {entry.player, entry.time, entry.vehicle, entry.health, entry.level};
}

void SetTopList(IniFile& file, const std::vector<TopTenEntry>& top) {
    for (int place = 1; place <= data::kTopListSize; ++place) {
        const auto index = static_cast<std::size_t>(place - 1);
        const data::TopEntry entry = index < top.size() ? EntryOf(top[index]) : data::TopEntry{};
        if (!data::SameTopEntry(data::TopEntryOfFile(file, place), entry)) {
            file.Set("PlayerTopInfo", std::to_string(place), data::TopValue(entry));
        }
    }
}

TrackRow RowOf(const std::vector<std::string>& columns) {
    TrackRow row;
    row.name = BytesOfHex(columns[0]).value_or("");
    row.document = BytesOfHex(columns[1]).value_or("");
    row.description = BytesOfHex(columns[2]).value_or("");
    row.designer = BytesOfHex(columns[3]).value_or("");
    row.interior = columns[4];
    row.playCount = columns[5];
    row.checkpoints = columns[6];
    row.objects = columns[7];
    row.levels = columns[8];
    row.failedScoreFix = columns[9];
    return row;
}

// Control bytes of a name another program wrote are not for the console.
std::string ShownName(std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return name;
}

}  // namespace

std::string TrackFileText(const TrackRow& row, const std::vector<TopTenEntry>& top) {
    IniFile file = IniFile::Parse(row.document);
    SetTextWhereDifferent(file, "TrackInfo", "Description", row.description, data::kNoneText);
    SetTextWhereDifferent(file, "TrackInfo", "Designer", row.designer, data::kNoneText);
    SetNumberWhereDifferent(file, "TrackInfo", "PlayCount", row.playCount);
    SetNumberWhereDifferent(file, "TrackInfo", "Interior", row.interior);
    SetNumberedValues(file, "CheckpointInfo", "Checkpoint", row.checkpoints);
    SetNumberedValues(file, "ObjectInfo", "Object", row.objects);
    SetTextWhereDifferent(file, "LevelInfo", "Data", row.levels, "");
    SetNumberWhereDifferent(file, "LevelInfo", "FailedScoreFix", row.failedScoreFix);
    SetTopList(file, top);
    return file.Text();
}

TrackRow RowOfTrack(const data::Track& track, std::string document) {
    TrackRow row;
    row.name = track.name;
    row.document = data::TrackText(track, document);
    row.description = track.Description;
    row.designer = track.Designer;
    row.interior = std::to_string(track.Interior);
    row.playCount = std::to_string(track.PlayCount);
    // As the writer: a count that ran ahead of its list writes what the list holds.
    row.checkpoints =
        FormattedLines(track.checkpoints, track.checkpointCount, data::CheckpointValue);
    row.objects = FormattedLines(track.objects, track.objectCount, data::ObjectValue);
    row.levels = data::LevelData(track.levelInfo);
    row.failedScoreFix = std::to_string(track.levelInfo.FailedScoreFix);
    return row;
}

TrackRow RowOfFileText(const std::string& name, std::string text) {
    const IniFile file = IniFile::Parse(text);
    TrackRow row;
    row.name = name;
    row.description = file.Find("TrackInfo", "Description").value_or(data::kNoneText);
    row.designer = file.Find("TrackInfo", "Designer").value_or(data::kNoneText);
    row.interior = IntText(file, "TrackInfo", "Interior");
    row.playCount = IntText(file, "TrackInfo", "PlayCount");
    row.checkpoints = NumberedValues(file, "CheckpointInfo", "Checkpoint", text.size());
    row.objects = NumberedValues(file, "ObjectInfo", "Object", text.size());
    row.levels = file.Find("LevelInfo", "Data").value_or("");
    row.failedScoreFix = IntText(file, "LevelInfo", "FailedScoreFix");
    row.document = std::move(text);
    return row;
}

QueryResult UpsertTrack(Connection& connection, const TrackRow& row) {
    return Execute(
        connection,
        "INSERT INTO tracks (name, document, description, designer, interior,"
        " play_count, checkpoints, objects, levels, failed_score_fix)"
        " VALUES ($1::bytea, $2::bytea, $3::bytea, $4::bytea,"
        " $5::integer, $6::integer, $7, $8, $9, $10::integer)"
        " ON CONFLICT (name) DO UPDATE SET document = EXCLUDED.document,"
        " description = EXCLUDED.description, designer = EXCLUDED.designer,"
        " interior = EXCLUDED.interior, checkpoints = EXCLUDED.checkpoints,"
        " objects = EXCLUDED.objects, levels = EXCLUDED.levels,"
        " failed_score_fix = EXCLUDED.failed_score_fix",
        {ByteaParameter(row.name), ByteaParameter(row.document), ByteaParameter(row.description),
         ByteaParameter(row.designer), std::to_string(IntValue(row.interior)),
         std::to_string(IntValue(row.playCount)), row.checkpoints, row.objects, row.levels,
         std::to_string(IntValue(row.failedScoreFix))});
}

bool IsTrackRowName(std::string_view name) {
    return data::IsPlainFileName(name) && data::IsValidTrackName(name);
}

std::optional<StoredTrack> StoredTrackOf(TrackRow row, const std::vector<TopTenEntry>& top) {
    if (!IsTrackRowName(row.name)) {
        host::Log("    > Kerbo: The track \"%s\" in the database has no valid track name, skipped.",
                  ShownName(row.name).c_str());
        return std::nullopt;
    }
    StoredTrack stored;
    if (!data::ReadTrackText(TrackFileText(row, top), data::TrackFilePath(row.name),
                             stored.track)) {
        return std::nullopt;
    }
    stored.document = std::move(row.document);
    return stored;
}

TrackRowsResult ReadTrackRows(Connection& connection, const std::string* name) {
    const std::string select = std::string("SELECT ") + kRowColumns + " FROM tracks";
    QueryResult result =
        name ? Execute(connection, select + " WHERE name = $1::bytea", {ByteaParameter(*name)})
             // The file store's order: the bytes of the file names.
             : Execute(connection, select + " ORDER BY name || '.ini'::bytea");
    if (!result.ok) return {false, result.error, {}};
    if (!HasColumns(result, kRowColumnCount)) return {false, kOtherShape, {}};
    TrackRowsResult rows{true, {}, {}};
    for (const std::vector<std::string>& columns : result.rows) rows.rows.push_back(RowOf(columns));
    return rows;
}

StoredTracksResult ReadStoredTracks(Connection& connection) {
    TrackRowsResult rows = ReadTrackRows(connection);
    if (!rows.ok) return {false, rows.error, {}};
    const AllTopTensResult tops = AllTopTens(connection);
    if (!tops.ok) return {false, tops.error, {}};
    StoredTracksResult stored{true, {}, {}};
    for (TrackRow& row : rows.rows) {
        const auto top = tops.byTrack.find(row.name);
        std::optional<StoredTrack> track = StoredTrackOf(
            std::move(row), top == tops.byTrack.end() ? std::vector<TopTenEntry>{} : top->second);
        if (track) stored.tracks.push_back(std::move(*track));
    }
    return stored;
}

std::optional<StoredTrack> ReadStoredTrack(Connection& connection, const std::string& name,
                                           std::string& error) {
    TrackRowsResult rows = ReadTrackRows(connection, &name);
    if (!rows.ok) {
        error = rows.error;
        return std::nullopt;
    }
    if (rows.rows.empty()) return std::nullopt;
    const TopTenResult top = TopTen(connection, name);
    if (!top.ok) {
        error = top.error;
        return std::nullopt;
    }
    return StoredTrackOf(std::move(rows.rows[0]), top.entries);
}

}  // namespace kerbo::store
