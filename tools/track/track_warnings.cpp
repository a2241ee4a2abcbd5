/*
 * Checks each checkpoint's size, then the track's name, and returns the problems as texts without
 * changing the track.
 */
#include "track_warnings.h"

#include <cstdio>

#include "commands/typed_track_name.h"

namespace kerbo::track {
namespace {

std::string SizeText(float size) {
    if (size == 0.0f) return "0";  // also -0
    // %g keeps six significant digits, so 32 bytes hold any float.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(size));
    return buffer;
}

}  // namespace

std::vector<std::string> TrackWarnings(const data::Track& track) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < track.checkpoints.size(); ++i) {
        const float size = track.checkpoints[i].size;
        // A NaN size fails this comparison too, so it is reported like zero and negative sizes.
        if (size > 0.0f) continue;
        // Numbers start at one: index 0 reads "checkpoint 1".
        warnings.push_back("checkpoint " + std::to_string(i + 1) + " has size " + SizeText(size) +
                           ", no racer can pass it");
    }
    if (!commands::TypedCommandsCanName(track.name)) {
        warnings.push_back("typed commands cannot name track \"" + track.name +
                           "\" (it holds a blank); the dialogs can");
    }
    return warnings;
}

}  // namespace kerbo::track
