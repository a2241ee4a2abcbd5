// Level names and times as the tools show them.
#pragma once

#include <string>

#include "data/track.h"

namespace kerbo::track {

// The settings' name of a track level (GBK), "Lv.N" past the names, and
// "untimed" for -1 (a time set without a time limit).
std::string LevelName(int level);

// Seconds with three decimals, as the game shows times.
std::string TimeText(float seconds);

// The level a time is worth on the track (the top ten's grading).
int LevelWorth(const data::Track& track, float time);

}  // namespace kerbo::track
