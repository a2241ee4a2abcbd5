/*
 * Builds the SQL for the tracks table from the key list data::kColumnKeys and moves rows through
 * it in both directions. The same list drives the selected columns, the upsert's names and its
 * parameters, so a column is described in one place. Reading a StoredTrack takes two queries, the
 * row and its top ten, which StoredTrackOf then combines or refuses. Byte strings travel as hex on
 * the way out and are decoded in RowOf.
 */
#include "store/postgres/track_rows.h"

#include <string>
#include <utility>

#include "data/track_keys.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/row_values.h"

namespace kerbo::store {
namespace {

using data::ColumnType;
using data::TrackKey;

// name and document, then the columns in their places.
constexpr std::size_t kRowColumnCount = 2 + data::kTrackColumnCount;

// The bytea columns come in hex (RowOf decodes them).
std::string SelectedColumn(const char* name, ColumnType type) {
    return type == ColumnType::kBytea ? std::string("encode(") + name + ", 'hex')" : name;
}

std::string MakeRowColumns() {
    std::string columns = SelectedColumn("name", ColumnType::kBytea) + ", " +
                          SelectedColumn("document", ColumnType::kBytea);
    // Columns are selected in list order, but RowOf looks each one up at 2 + column.place. The two
    // agree only while the list runs in the order of the places, starting from 0.
    for (const TrackKey* key : data::kColumnKeys) {
        columns += ", " + SelectedColumn(key->column.name, key->column.type);
    }
    return columns;
}

// Types without a cast here are left for PostgreSQL to infer from the column being inserted into.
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
    // $1 and $2 are the name and the document; the increment comes before the use, so the first
    // listed column gets $3.
    int parameter = 2;
    for (const TrackKey* key : data::kColumnKeys) {
        const data::TrackColumn& column = key->column;
        names += std::string(", ") + column.name;
        values += ", $" + std::to_string(++parameter) + ParameterCast(column.type);
        // A column not marked upserted is written when the row is new and keeps its stored value
        // when the row exists.
        if (column.upserted) {
            updates += std::string(", ") + column.name + " = EXCLUDED." + column.name;
        }
    }
    return "INSERT INTO tracks (" + names + ") VALUES (" + values + ")" + updates;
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

}  // namespace

QueryResult UpsertTrack(Connection& connection, const TrackRow& row) {
    std::vector<std::string> parameters = {ByteaParameter(row.name), ByteaParameter(row.document)};
    // Parameters carry no names, so this loop must follow the same list as MakeUpsertSql: the
    // first value pushed here becomes $3.
    for (const TrackKey* key : data::kColumnKeys) {
        const std::string& value = ColumnText(row, *key);
        switch (key->column.type) {
            case ColumnType::kBytea:
                parameters.push_back(ByteaParameter(value));
                break;
            case ColumnType::kInteger:
                // Going through a number guarantees decimal digits that the ::integer cast
                // accepts, whatever text the row holds.
                parameters.push_back(std::to_string(IntValue(value)));
                break;
            default:
                parameters.push_back(value);
                break;
        }
    }
    return Execute(connection, MakeUpsertSql(), parameters);
}

TrackRowsResult ReadTrackRows(Connection& connection, const std::string* name) {
    const std::string select = "SELECT " + MakeRowColumns() + " FROM tracks";
    // Ordering with the extension differs from ordering by name alone: "a-b" comes before "a",
    // because '-' (0x2D) sorts below the '.' (0x2E) of "a.ini".
    QueryResult result =
        name ? Execute(connection, select + " WHERE name = $1::bytea", {ByteaParameter(*name)})
             // The file store's order: the bytes of the file names.
             : Execute(connection, select + " ORDER BY name || '.ini'::bytea");
    if (!result.ok) return {false, result.error, {}};
    // RowOf indexes columns without checking, so a result of another width must stop here.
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
        // Looked up before the row is moved from. A track without counting finishes is not in the
        // map and gets an empty list.
        const auto top = tops.byTrack.find(row.name);
        std::optional<StoredTrack> track = StoredTrackOf(
            std::move(row), top == tops.byTrack.end() ? std::vector<TopTenEntry>{} : top->second);
        if (track) stored.tracks.push_back(std::move(*track));
    }
    return stored;
}

// A failed query sets the error; a row that does not exist or is refused leaves it untouched. A
// caller that wants to tell these apart has to pass in an empty string.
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
