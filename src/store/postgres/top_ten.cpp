/*
 * Reads top tens out of the finishes table, for one track or for all of them in one query. Both
 * functions take the same steps: run the query, pass on its error, check the column count, then
 * turn each row into an entry through EntryFrom. The SQL does the ranking and the limit, so the
 * row order is kept and nothing is sorted here.
 */
#include "store/postgres/top_ten.h"

#include <string>

#include "store/postgres/bytea_text.h"
#include "store/postgres/row_values.h"

namespace kerbo::store {
namespace {

// id last: two finishes at the same instant still come in one order.
constexpr const char* kTopTenQuery =
    "SELECT encode(f.player, 'hex'), f.time, f.vehicle, f.health, f.level"
    " FROM finishes f JOIN tracks t ON t.name = f.track"
    " WHERE f.track = $1::bytea AND f.finished_at > t.top_cleared_at"
    " AND f.time < 'Infinity'"
    " ORDER BY f.time, f.finished_at, f.id"
    " LIMIT 10";

// One index scan per track (finishes_top), never a sort of every finish.
constexpr const char* kAllTopTensQuery =
    "SELECT encode(t.name, 'hex'), encode(f.player, 'hex'), f.time, f.vehicle, f.health,"
    " f.level FROM tracks t"
    " CROSS JOIN LATERAL (SELECT player, time, vehicle, health, level, finished_at, id"
    " FROM finishes WHERE track = t.name AND finished_at > t.top_cleared_at"
    " AND time < 'Infinity' ORDER BY time, finished_at, id LIMIT 10) f"
    " ORDER BY t.name, f.time, f.finished_at, f.id";

// The columns EntryFrom reads, in the order both queries select them: player, time, vehicle,
// health, level. A column added to one query has to be added to the other and counted here.
constexpr std::size_t kEntryColumns = 5;

// The names come in hex (bytea).
TopTenEntry EntryFrom(const std::vector<std::string>& row, std::size_t first) {
    return {BytesOfHex(row[first]).value_or(""), FloatValue(row[first + 1]),
            IntValue(row[first + 2]), FloatValue(row[first + 3]), IntValue(row[first + 4])};
}

}  // namespace

TopTenResult TopTen(Connection& connection, const std::string& track) {
    QueryResult result = Execute(connection, kTopTenQuery, {ByteaParameter(track)});
    if (!result.ok) return {false, result.error, {}};
    if (!HasColumns(result, kEntryColumns)) return {false, kOtherShape, {}};
    TopTenResult top{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows)
        top.entries.push_back(EntryFrom(row, 0));
    return top;
}

AllTopTensResult AllTopTens(Connection& connection) {
    QueryResult result = Execute(connection, kAllTopTensQuery);
    if (!result.ok) return {false, result.error, {}};
    if (!HasColumns(result, 1 + kEntryColumns)) return {false, kOtherShape, {}};
    AllTopTensResult all{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows) {
        // Column 0 is the track, so the entry starts at column 1. Rows come by track and then by
        // time, which leaves each list fastest first; a track with no counting finish yields no
        // row and so gets no key.
        all.byTrack[BytesOfHex(row[0]).value_or("")].push_back(EntryFrom(row, 1));
    }
    return all;
}

}  // namespace kerbo::store
