/*
 * Formats levels and times for display and grades times; level names come from the plugin's global
 * settings, so these must be loaded first.
 */
#include "levels.h"

#include "data/ini_lists.h"
#include "data/settings.h"
#include "race/scoring.h"

namespace kerbo::track {

std::string LevelName(int level) {
    if (level == -1) return "untimed";
    const auto& names = data::settings.trackLevelNames;
    // With three names, level 2 gets the third and level 3 becomes "Lv.3".
    if (level >= 0 && static_cast<std::size_t>(level) < names.size()) {
        return names[static_cast<std::size_t>(level)];
    }
    return "Lv." + std::to_string(level);
}

std::string TimeText(float seconds) { return data::FormatFixed(seconds, 3); }

int LevelWorth(const data::Track& track, float time) { return race::LevelForTime(track, time); }

}  // namespace kerbo::track
