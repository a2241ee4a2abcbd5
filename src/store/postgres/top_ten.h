// A track's top ten: its ten fastest finishes since its list was last
// cleared, ties by the earlier finish (what the track file's list holds).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "store/database/track_row.h"
#include "store/postgres/connection.h"

namespace kerbo::store {

struct TopTenResult {
    bool ok = false;
    std::string error;
    std::vector<TopTenEntry> entries;  // fastest first; at most ten
};

TopTenResult TopTen(Connection& connection, const std::string& track);

struct AllTopTensResult {
    bool ok = false;
    std::string error;
    std::map<std::string, std::vector<TopTenEntry>> byTrack;  // only tracks with finishes
};

// Every catalogued track's top ten in one statement (start-up, reloads).
AllTopTensResult AllTopTens(Connection& connection);

}  // namespace kerbo::store
