#include "editor/typed_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/number_text.h"

namespace kerbo::editor {

std::optional<float> TypedFloat(std::string_view text, bool allowNegative) {
    if (!platform::IsNumberText(text, allowNegative)) return std::nullopt;
    // Read as a double, which holds every value a float does, so that a
    // number past the float range is seen rather than cut to the largest.
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        !(std::fabs(value) <= std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

std::optional<std::int32_t> TypedInt(std::string_view text, bool allowNegative) {
    if (!platform::IsNumberText(text, allowNegative)) return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c == '.') break;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace kerbo::editor
