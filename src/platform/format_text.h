// printf-style formatting into a string: console lines and the texts sent
// to players.
#pragma once

#include <cstdarg>
#include <string>

namespace kerbo {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace kerbo
