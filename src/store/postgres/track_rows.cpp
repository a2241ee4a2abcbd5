#include "store/postgres/track_rows.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "data/ini_lists.h"
#include "data/profile_file.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "data/track_keys.h"
#include "data/track_values.h"
#include "host/log.h"
#include "ini/ini.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/document_keys.h"
#include "store/postgres/row_values.h"

namespace kerbo::store {
namespace {

using data::ColumnType;
using data::TrackKey;
using data::TrackKeyKind;
using ini::IniFile;

// TrackRow's texts of the table's columns, by their place.
constexpr std::string TrackRow::*kColumnTexts[] = {
    &TrackRow::description, &TrackRow::designer, &TrackRow::interior, &TrackRow::playCount,
    &TrackRow::checkpoints, &TrackRow::objects,  &TrackRow::levels,   &TrackRow::failedScoreFix,
};
static_assert(std::size(kColumnTexts) == data::kTrackColumnCount,
              "a column of the track keys needs its text in TrackRow");

std::string& ColumnText(TrackRow& row, const TrackKey& key) {
    return row.*kColumnTexts[key.column.place];
}
const std::string& ColumnText(const TrackRow& row, const TrackKey& key) {
    return row.*kColumnTexts[key.column.place];
}

// name and document, then the columns in their places.
constexpr std::size_t kRowColumnCount = 2 + data::kTrackColumnCount;

// The bytea columns come in hex (RowOf decodes them).
std::string SelectedColumn(const char* name, ColumnType type) {
    return type == ColumnType::kBytea ? std::string("encode(") + name + ", 'hex')" : name;
}

std::string MakeRowColumns() {
    std::string columns = SelectedColumn("name", ColumnType::kBytea) + ", " +
                          SelectedColumn("document", ColumnType::kBytea);
    for (const TrackKey* key : data::kColumnKeys) {
        columns += ", " + SelectedColumn(key->column.name, key->column.type);
    }
    return columns;
}

const char* ParameterCast(ColumnType type) {
    switch (type) {
        case ColumnType::kBytea:
            return "::bytea";
        case ColumnType::kInteger:
            return "::integer";
        default:
            return "";
    }
}

// Inserts name, document and every column; over an existing row it sets
// the columns an upsert owns.
std::string MakeUpsertSql() {
    std::string names = "name, document";
    std::string values = "$1::bytea, $2::bytea";
    std::string updates = " ON CONFLICT (name) DO UPDATE SET document = EXCLUDED.document";
    int parameter = 2;
    for (const TrackKey* key : data::kColumnKeys) {
        const data::TrackColumn& column = key->column;
        names += std::string(", ") + column.name;
        values += ", $" + std::to_string(++parameter) + ParameterCast(column.type);
        if (column.upserted) {
            updates += std::string(", ") + column.name + " = EXCLUDED." + column.name;
        }
    }
    return "INSERT INTO tracks (" + names + ") VALUES (" + values + ")" + updates;
}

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
std::string NumberedValues(const IniFile& file, const TrackKey& key, std::size_t fileSize) {
    const std::int32_t count = file.GetInt(key.section, key.name, 0);
    const std::size_t last = std::min<std::size_t>(std::max<std::int32_t>(count, 0), fileSize);
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= last; ++i) {
        lines.push_back(file.Find(key.section, key.lineWord + std::to_string(i)).value_or(""));
    }
    return JoinedLines(lines);
}

// A negative count reads as no lines, as a count of 0 does.
void SetNumberedValues(IniFile& file, const TrackKey& key, const std::string& column) {
    const std::vector<std::string> lines = LinesOf(column);
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(lines.size(), std::numeric_limits<std::int32_t>::max()));
    if (std::max(file.GetInt(key.section, key.name, 0), 0) != count) {
        data::WriteIniInt(file, key.section, key.name, count);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SetTextWhereDifferent(file, key.section, key.lineWord + std::to_string(i + 1), lines[i],
                              "");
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
    for (const TrackKey* key : data::kColumnKeys) {
        const std::string& value = columns[2 + static_cast<std::size_t>(key->column.place)];
        ColumnText(row, *key) =
            key->column.type == ColumnType::kBytea ? BytesOfHex(value).value_or("") : value;
    }
    return row;
}

// Control bytes of a name another program wrote are not for the console.
std::string ShownName(std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return name;
}

// The keys with a column, in the table's order (the order a document that
// lacks them gets them in).
template <typename Each>
void ForEachColumnKey(const Each& each) {
    for (const TrackKey& key : data::kTrackKeys) {
        if (key.column.type != ColumnType::kNone) each(key);
    }
}

}  // namespace

std::string TrackFileText(const TrackRow& row, const std::vector<TopTenEntry>& top) {
    IniFile file = IniFile::Parse(row.document);
    ForEachColumnKey([&](const TrackKey& key) {
        const std::string& value = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kInteger:
                SetNumberWhereDifferent(file, key.section, key.name, value, key.numberDefault);
                break;
            case TrackKeyKind::kCheckpoints:
            case TrackKeyKind::kObjects:
                SetNumberedValues(file, key, value);
                break;
            default:
                SetTextWhereDifferent(file, key.section, key.name, value, key.textDefault);
                break;
        }
    });
    SetTopList(file, top);
    return file.Text();
}

TrackRow RowOfTrack(const data::Track& track, std::string document) {
    TrackRow row;
    row.name = track.name;
    row.document = data::TrackText(track, document);
    ForEachColumnKey([&](const TrackKey& key) {
        std::string& column = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kVersion:
            case TrackKeyKind::kInteger:
                column = std::to_string(data::NumberOf(key, track));
                break;
            case TrackKeyKind::kText:
                column = data::TextOf(key, track);
                break;
            // As the writer: a count that ran ahead of its list writes what the list holds.
            case TrackKeyKind::kCheckpoints:
                column =
                    FormattedLines(track.checkpoints, track.checkpointCount, data::CheckpointValue);
                break;
            case TrackKeyKind::kObjects:
                column = FormattedLines(track.objects, track.objectCount, data::ObjectValue);
                break;
            case TrackKeyKind::kLevels:
                column = data::LevelData(track.levelInfo);
                break;
            case TrackKeyKind::kTopList:
                break;
        }
    });
    return row;
}

TrackRow RowOfFileText(const std::string& name, std::string text) {
    const IniFile file = IniFile::Parse(text);
    TrackRow row;
    row.name = name;
    ForEachColumnKey([&](const TrackKey& key) {
        std::string& column = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kVersion:
            case TrackKeyKind::kInteger:
                column = std::to_string(file.GetInt(key.section, key.name, key.numberDefault));
                break;
            case TrackKeyKind::kCheckpoints:
            case TrackKeyKind::kObjects:
                column = NumberedValues(file, key, text.size());
                break;
            default:
                column = file.Find(key.section, key.name).value_or(key.textDefault);
                break;
        }
    });
    row.document = std::move(text);
    return row;
}

QueryResult UpsertTrack(Connection& connection, const TrackRow& row) {
    std::vector<std::string> parameters = {ByteaParameter(row.name), ByteaParameter(row.document)};
    for (const TrackKey* key : data::kColumnKeys) {
        const std::string& value = ColumnText(row, *key);
        switch (key->column.type) {
            case ColumnType::kBytea:
                parameters.push_back(ByteaParameter(value));
                break;
            case ColumnType::kInteger:
                parameters.push_back(std::to_string(IntValue(value)));
                break;
            default:
                parameters.push_back(value);
                break;
        }
    }
    return Execute(connection, MakeUpsertSql(), parameters);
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
    const std::string select = "SELECT " + MakeRowColumns() + " FROM tracks";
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
