// GBK, the server's code page: a lead byte 0x81-0xFE and a trail byte
// 0x40-0xFE (not 0x7F) make one character. A trail byte can look like an
// ASCII character ('\\' 0x5C, '|' 0x7C, ']' 0x5D, letters), so byte-wise
// checks must walk characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace kerbo::ini {

inline bool IsGbkLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

inline bool IsGbkTrailByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// The length of the character at text[at]: 2 for a lead byte followed by a
// trail byte, else 1 (a lone lead byte, or one before a byte that cannot
// trail, stands for itself, so an ASCII byte after it is always seen).
inline std::size_t GbkCharacterLength(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && IsGbkLeadByte(text[at]) && IsGbkTrailByte(text[at + 1]) ? 2 : 1;
}

}  // namespace kerbo::ini
