/*
 * Reads database texts with strtof and from_chars, IntValue going through BigintValue, so that
 * callers get a plain number and no error to handle.
 */
#include "store/database/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kerbo::store {

float FloatValue(std::string_view text) {
    // strtof reads PostgreSQL's shortest round-trip texts of float4 exactly.
    const std::string owned(text);
    char* end = nullptr;
    const float value = std::strtof(owned.c_str(), &end);
    // An end still at the start means no number was found; "1e50" overflows to infinity, which the
    // finite test turns into 0.
    if (end == owned.c_str() || !std::isfinite(value)) return 0.0f;
    return value;
}

std::int64_t BigintValue(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On overflow from_chars leaves value unchanged, so the text's sign picks the limit.
    if (error == std::errc::result_out_of_range) {
        return !text.empty() && text[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                                               : std::numeric_limits<std::int64_t>::max();
    }
    return error == std::errc() ? value : 0;
}

std::int32_t IntValue(std::string_view text) {
    const std::int64_t value = BigintValue(text);
    // "3000000000" fits 64 bits and is clamped here to 2147483647.
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace kerbo::store
