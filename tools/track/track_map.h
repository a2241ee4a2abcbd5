// The map of a track as an SVG picture: the route through the checkpoints in
// race order, start and finish, each checkpoint numbered and drawn at its
// size, the objects with their catalogue names, a scale bar, the track's
// name and designer.
#pragma once

#include <string>

#include "data/track.h"

namespace kerbo::track {

std::string TrackMapSvg(const data::Track& track);

// The name an object is placed by in the editor, or "model N" (GBK).
std::string ObjectName(int modelId);

}  // namespace kerbo::track
