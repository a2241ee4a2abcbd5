// The number check for typed words and dialog input: plain decimal digits
// with at most one point, optionally after one leading minus sign.
#pragma once

#include <string_view>

namespace kerbo::commands {

// False for an empty text (and for a lone "-"). "12", ".5", "7." pass;
// "1.2.3", "+4", "1e5" do not; "-3.5" passes only with `allowNegative`.
bool IsNumberText(std::string_view text, bool allowNegative);

}  // namespace kerbo::commands
