/*
 * Cuts GBK text by walking it from the front, since a second byte can have the value of a first
 * byte and the end alone does not show where a character begins.
 */
#include "commands/player_text.h"

#include "ini/gbk.h"

namespace kerbo::commands {
namespace {

// Where the character that holds the last byte begins.
std::size_t LastCharacterStart(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); at += ini::GbkCharacterLength(text, at)) {
        start = at;
    }
    return start;
}

}  // namespace

std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step = ini::GbkCharacterLength(text, length);
        // With two double-byte characters and maxBytes 3, the first step reaches 2, the second
        // would reach 4, so 2 bytes are kept.
        if (length + step > maxBytes) break;
        length += step;
    }
    return text.substr(0, length);
}

std::string_view DropSplitCharacter(std::string_view text) {
    if (text.empty()) return text;
    const std::size_t last = LastCharacterStart(text);
    const bool halfCharacter = last == text.size() - 1 && ini::IsGbkLeadByte(text[last]);
    return halfCharacter ? text.substr(0, last) : text;
}

}  // namespace kerbo::commands
