// What the server loads but players cannot use as meant: checkpoints no
// racer can pass, names typed commands cannot reach.
#pragma once

#include <string>
#include <vector>

#include "data/track.h"

namespace kerbo::track {

// One text per problem (GBK, names as in the track), in checkpoint order,
// the name last; none for a sound track.
std::vector<std::string> TrackWarnings(const data::Track& track);

}  // namespace kerbo::track
