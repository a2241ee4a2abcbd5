// The display name of a track level, as views and announcements show it.
#pragma once

#include <string>

#include "platform/text_builder.h"

namespace kerbo::commands {

// "不限时" for -1 (no time limit), else the settings' name of the level. A
// level the settings no longer name (they were reloaded with fewer) shows
// as its number.
std::string LevelName(int level);
// The same name, appended.
void AppendLevelName(platform::TextBuilder& text, int level);

}  // namespace kerbo::commands
