#include "commands/player_text.h"

namespace kerbo::commands {
namespace {

bool IsGbkLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// Where the character that holds the last byte begins.
std::size_t LastCharacterStart(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); at += IsGbkLeadByte(text[at]) ? 2 : 1) start = at;
    return start;
}

}  // namespace

std::string RemoveSpaces(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != ' ') kept.push_back(c);
    }
    return kept;
}

std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t length = 0;
    while (length < text.size()) {
        // A lead byte at the very end has no partner: it is one byte.
        const std::size_t step = IsGbkLeadByte(text[length]) && length + 1 < text.size() ? 2 : 1;
        if (length + step > maxBytes) break;
        length += step;
    }
    return text.substr(0, length);
}

std::string_view DropSplitCharacter(std::string_view text) {
    if (text.empty()) return text;
    const std::size_t last = LastCharacterStart(text);
    const bool halfCharacter = last == text.size() - 1 && IsGbkLeadByte(text[last]);
    return halfCharacter ? text.substr(0, last) : text;
}

}  // namespace kerbo::commands
