// The number check for typed words and dialog input: plain decimal digits
// with at most one point, optionally after one leading minus sign.
#pragma once

#include <string_view>

namespace kerbo::commands {

// At least one digit: false for an empty text, a lone "-", "." or "-.".
// "12", ".5", "7." pass; "1.2.3", "+4", "1e5" do not; "-3.5" passes only
// with `allowNegative`.
bool IsNumberText(std::string_view text, bool allowNegative);

}  // namespace kerbo::commands
