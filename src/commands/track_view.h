// A track's details ("/r track NAME"): designer, description, levels (each
// a line that starts an event at that level), the top ten and the viewer's
// best time, in the TrackView dialog.
#pragma once

#include <string>
#include <vector>

#include "data/track.h"

namespace kerbo::commands {

// List line of the level without time limit; the track's timed levels
// follow it, one line each.
inline constexpr int kUntimedLevelLine = 9;
inline constexpr int kFirstTimedLevelLine = 10;

struct TrackViewText {
    std::string text;
    // The level of each timed-level line: levels[k] is shown on list line
    // kFirstTimedLevelLine + k.
    std::vector<std::int32_t> levels;
};

TrackViewText BuildTrackViewText(int viewerid, const data::Track& track);

// Shows the details of the catalogued track and keeps on the viewer's slot
// the track's name and the level of each level line.
void ShowTrackViewDialog(int viewerid, int trackIndex);

}  // namespace kerbo::commands
