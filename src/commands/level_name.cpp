/*
 * Turns a level number into its display name, either as a string or appended to a text builder.
 */
#include "commands/level_name.h"

#include <cstddef>

#include "data/settings.h"

namespace kerbo::commands {

std::string LevelName(int level) {
    if (level == -1) return "不限时";
    const auto& names = data::settings.trackLevelNames;
    // The sign is tested before the cast, which would turn a negative level into a huge index.
    // With three names, level 3 gives "3".
    if (level < 0 || static_cast<std::size_t>(level) >= names.size()) return std::to_string(level);
    return names[static_cast<std::size_t>(level)];
}

void AppendLevelName(platform::TextBuilder& text, int level) {
    const auto& names = data::settings.trackLevelNames;
    if (level >= 0 && static_cast<std::size_t>(level) < names.size()) {
        text << names[static_cast<std::size_t>(level)];
    } else {
        text << LevelName(level);
    }
}

}  // namespace kerbo::commands
