// The rules for typed words and dialog input: the number check (plain
// decimal digits with at most one point, optionally after one leading minus
// sign) and space removal.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::platform {

// At least one digit: false for an empty text, a lone "-", "." or "-.".
// "12", ".5", "7." pass; "1.2.3", "+4", "1e5" do not; "-3.5" passes only
// with `allowNegative`.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberText(std::string_view text, bool allowNegative);

// The typed text without its space characters (0x20); other white space
// stays.
std::string RemoveSpaces(std::string_view text);

}  // namespace kerbo::platform
