#include "store/top_ten.h"

#include <string>

namespace kerbo::store {
namespace {

// finish_id last: two finishes at the same instant still come in one order.
constexpr const char* kTopTenQuery =
    "SELECT b.player, b.time_ms, f.vehicle, f.health, f.level"
    " FROM personal_bests b JOIN finishes f ON f.finish_id = b.finish_id"
    " WHERE b.track = $1"
    " ORDER BY b.time_ms, b.finished_at, b.finish_id"
    " LIMIT 10";

TopTenEntry EntryFromRow(const std::vector<std::string>& row) {
    return {row[0], std::stoll(row[1]), std::stoi(row[2]), std::stod(row[3]), std::stoi(row[4])};
}

}  // namespace

TopTenResult TopTen(Connection& connection, const std::string& track) {
    QueryResult result = Execute(connection, kTopTenQuery, {track});
    if (!result.ok) return {false, result.error, {}};
    TopTenResult top{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows)
        top.entries.push_back(EntryFromRow(row));
    return top;
}

}  // namespace kerbo::store
