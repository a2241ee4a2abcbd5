/*
 * Reads the ten best finishes from the database, for one track or for all tracks in a single
 * query. Both queries filter and order finishes alike, so a change to either rule belongs in both,
 * or the two lists disagree. A failed query comes back as `ok` false with its error text, which
 * tells it from an empty list.
 */
#include "store/top_ten.h"

#include <string>

#include "store/row_values.h"

namespace kerbo::store {
namespace {

// id last: two finishes at the same instant still come in one order.
constexpr const char* kTopTenQuery =
    "SELECT f.player, f.time, f.vehicle, f.health, f.level"
    " FROM finishes f JOIN tracks t ON t.name = f.track"
    " WHERE f.track = $1 AND f.finished_at > t.top_cleared_at AND f.time < 'Infinity'"
    " ORDER BY f.time, f.finished_at, f.id"
    " LIMIT 10";

// A LIMIT would cut the whole result; the row number starts at 1 again for each track.
constexpr const char* kAllTopTensQuery =
    "SELECT track, player, time, vehicle, health, level FROM ("
    " SELECT f.*, row_number() OVER"
    " (PARTITION BY f.track ORDER BY f.time, f.finished_at, f.id) AS place"
    " FROM finishes f JOIN tracks t ON t.name = f.track AND f.finished_at > t.top_cleared_at"
    " WHERE f.time < 'Infinity'"
    ") ranked WHERE place <= 10 ORDER BY track, place";

// `first` is the column the entry starts at: 0 for one track, 1 where the track's name leads the
// row.
TopTenEntry EntryFrom(const std::vector<std::string>& row, std::size_t first) {
    return {row[first], FloatValue(row[first + 1]), IntValue(row[first + 2]),
            FloatValue(row[first + 3]), IntValue(row[first + 4])};
}

}  // namespace

TopTenResult TopTen(Connection& connection, const std::string& track) {
    QueryResult result = Execute(connection, kTopTenQuery, {track});
    if (!result.ok) return {false, result.error, {}};
    TopTenResult top{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows)
        top.entries.push_back(EntryFrom(row, 0));
    return top;
}

AllTopTensResult AllTopTens(Connection& connection) {
    QueryResult result = Execute(connection, kAllTopTensQuery);
    if (!result.ok) return {false, result.error, {}};
    AllTopTensResult all{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows) {
        all.byTrack[row[0]].push_back(EntryFrom(row, 1));
    }
    return all;
}

}  // namespace kerbo::store
