// A player's career: the profile a store keeps for each player name, as a
// value. Its fields are the design's own names, which are the profile file's
// keys ("PlayerInfo"/"TotalScore"): that is why they are PascalCase where
// every other field of the tree is camelCase (so are a track's, track.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/track.h"

namespace kerbo::data {

struct EventInfoEntry {
    std::string track;
    float bestTime = 0.0f;  // seconds
};

struct Career {
    std::int32_t version = 2;
    std::string Description = kNoneText;
    std::int32_t TotalScore = 0;
    std::int32_t RankedScore = 0;
    std::int32_t PlayCount = 0;
    std::int32_t FinishedCount = 0;
    std::int32_t TopRanks = 0;
    // One counter per track level, sized at the slot's last reset; index
    // only below size().
    std::vector<std::int32_t> TrackTotalRanks;
    std::vector<std::int32_t> TrackRankedRanks;
    std::vector<EventInfoEntry> EventInfo;
};

// Scores and counters come from files and databases and may hold any 32-bit
// value: a sum saturates instead of overflowing.
inline void AddSaturating(std::int32_t& total, std::int32_t add) {
    const std::int64_t sum = std::int64_t{total} + add;
    total = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The career's values into `into`, whose rank lists keep their size (a
// slot's is the settings' level count at its reset) and grow for more
// levels, as a file's are kept; `into`'s version stays.
void PutCareer(Career& into, const Career& from);

}  // namespace kerbo::data
