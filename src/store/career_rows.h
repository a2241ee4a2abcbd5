// Careers in the database: a row of the careers table, the counters per
// level in career_ranks (kind 0: TrackTotalRanks, kind 1: TrackRankedRanks)
// and the best times in personal_bests, in the order they were first set.
// `document` keeps a profile file's bytes from an import, for its other keys.
#pragma once

#include <string>

#include "data/player_slot.h"
#include "store/connection.h"

namespace kerbo::store {

enum class CareerRead { kFound, kMissing, kFailed };

struct StoredCareer {
    // Only the profile group is set (version, Description, the counters,
    // the rank lists, EventInfo), as ReadProfileText would set it from the
    // file an export writes.
    data::PlayerSlot profile;
    std::string document;
};

CareerRead ReadCareer(Connection& connection, const std::string& player, StoredCareer& career,
                      std::string& error);

// The profile file's text for a career: its document with the keys kerbo
// owns set where they differ (an unchanged career gives the document back
// byte for byte).
std::string CareerFileText(const StoredCareer& career);

// Replaces the player's career with `career` (imports).
QueryResult WriteCareer(Connection& connection, const std::string& player,
                        const StoredCareer& career);

}  // namespace kerbo::store
