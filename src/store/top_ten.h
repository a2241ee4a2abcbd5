// A track's ten best finishers, from the players' personal bests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/connection.h"

namespace kerbo::store {

struct TopTenEntry {
    std::string player;
    std::int64_t timeMs = 0;
    int vehicle = 0;
    double health = 0.0;
    int level = 0;
};

struct TopTenResult {
    bool ok = false;
    std::string error;
    std::vector<TopTenEntry> entries;  // fastest first, ties by the earlier finish; at most ten
};

TopTenResult TopTen(Connection& connection, const std::string& track);

}  // namespace kerbo::store
