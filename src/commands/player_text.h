// Cutting text that players type to a byte limit without splitting a
// double-byte GBK character (space removal and the number check are in
// platform/number_text.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::commands {

// The longest prefix of at most `maxBytes` bytes that ends on a character
// boundary (ini/gbk.h): half of a double-byte character is never kept.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes);

// A text copied into a buffer it filled may end in the first byte of a
// character whose second byte did not fit: without that byte.
std::string_view DropSplitCharacter(std::string_view text);

}  // namespace kerbo::commands
