/*
 * Writes numbers as text parameters, a float through std::to_chars and integers as a braced list.
 */
#include "store/postgres/parameter_text.h"

#include <charconv>

namespace kerbo::store {

std::string FloatText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string IntArrayText(const std::vector<std::int32_t>& values) {
    std::string text = "{";
    for (const std::int32_t value : values) {
        // Past one character the brace already has a value behind it; no values give "{}".
        if (text.size() > 1) text += ',';
        text += std::to_string(value);
    }
    return text + '}';
}

}  // namespace kerbo::store
