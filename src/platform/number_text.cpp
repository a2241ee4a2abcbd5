/*
 * Checks plain decimal text character by character, and strips spaces from text; neither converts
 * or changes its input.
 */
#include "platform/number_text.h"

namespace kerbo::platform {

bool IsNumberText(std::string_view text, bool allowNegative) {
    // Drops one sign at most: "--5" fails in the loop at its second '-'.
    if (allowNegative && !text.empty() && text.front() == '-') text.remove_prefix(1);
    bool seenPoint = false;
    bool seenDigit = false;
    for (char c : text) {
        if (c == '.') {
            if (seenPoint) return false;
            seenPoint = true;
        } else if (c < '0' || c > '9') {
            return false;
        } else {
            seenDigit = true;
        }
    }
    return seenDigit;  // "." alone is no number
}

// Tabs and line ends stay.
std::string RemoveSpaces(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != ' ') kept.push_back(c);
    }
    return kept;
}

}  // namespace kerbo::platform
