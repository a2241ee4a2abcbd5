// A player's career as a database holds it, whatever the database's kind.
#pragma once

#include <string>

#include "data/career.h"

namespace kerbo::store {

enum class CareerRead { kFound, kMissing, kFailed };

struct StoredCareer {
    // Only the profile group is set (version, Description, the counters,
    // the rank lists, EventInfo); the rest is the caller's.
    data::Career profile;
    std::string document;
};

}  // namespace kerbo::store
