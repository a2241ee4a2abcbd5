// The map of a track as an SVG picture: the route through the checkpoints in
// race order, start and finish, each checkpoint numbered and drawn at its
// size, the objects with their catalogue names, a scale bar, the track's
// name and designer.
#pragma once

#include <string>
#include <string_view>

#include "data/track.h"

namespace kerbo::track {

std::string TrackMapSvg(const data::Track& track);

// The first line of every map: what tells a map that kerbo-track may redraw
// from any other file at the output path.
inline constexpr std::string_view kMapMarker = "<!-- map drawn by kerbo-track -->\n";

// True for a file's contents that begin with the marker.
bool IsDrawnMap(std::string_view contents);

// The name an object is placed by in the editor, or "model N" (GBK).
std::string ObjectName(int modelId);

}  // namespace kerbo::track
