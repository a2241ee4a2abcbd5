// Rules for text that players type into dialogs: space removal, and cutting
// to a byte limit without splitting a double-byte GBK character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::commands {

// Every space (0x20) removed; other white space stays.
std::string RemoveSpaces(std::string_view text);

// The longest prefix of at most `maxBytes` bytes that ends on a character
// boundary: a GBK lead byte (0x81..0xFE) and the byte after it are one
// character, so half of one is never kept.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes);

// A text copied into a buffer it filled may end in the first byte of a
// character whose second byte did not fit: without that byte.
std::string_view DropSplitCharacter(std::string_view text);

}  // namespace kerbo::commands
