// Formatting of the texts events send to players (chat lines, game texts,
// text-draw strings).
#pragma once

#include <string>

namespace kerbo::race {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kerbo::race
