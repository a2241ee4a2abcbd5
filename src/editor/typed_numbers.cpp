#include "editor/typed_numbers.h"

#include <cmath>
#include <limits>

#include "commands/number_text.h"
#include "data/ini_lists.h"

namespace kerbo::editor {

std::optional<float> TypedFloat(std::string_view text, bool allowNegative) {
    if (!commands::IsNumberText(text, allowNegative)) return std::nullopt;
    const float value = data::FieldToFloat(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> TypedInt(std::string_view text, bool allowNegative) {
    if (!commands::IsNumberText(text, allowNegative)) return std::nullopt;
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
