#include "data/ini_lists.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kerbo::data {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}
std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

}  // namespace

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        items.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    items.emplace_back(text.substr(start));
    return items;
}

void WriteIniInt(platform::IniFile& file, std::string_view section, std::string_view key,
                 std::int32_t value) {
    file.Set(section, key, std::to_string(value));
}

std::int32_t FieldToInt(std::string_view field) {
    std::size_t at = SkipBlanks(field, 0);
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    // Accumulate towards the limit of the sign and stop there.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; at < field.size() && IsDigit(field[at]); ++at) {
        magnitude = magnitude * 10 + (field[at] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

float FieldToFloat(std::string_view field) {
    const std::size_t begin = SkipBlanks(field, 0);
    std::size_t at = begin;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    const std::size_t intEnd = SkipDigits(field, at);
    bool digits = intEnd > at;
    at = intEnd;
    if (at < field.size() && field[at] == '.') {
        const std::size_t fracEnd = SkipDigits(field, at + 1);
        digits = digits || fracEnd > at + 1;
        at = fracEnd;
    }
    if (!digits) return 0.0f;
    if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
        std::size_t exp = at + 1;
        if (exp < field.size() && (field[exp] == '+' || field[exp] == '-')) ++exp;
        const std::size_t expEnd = SkipDigits(field, exp);
        if (expEnd > exp) at = expEnd;
    }
    // The prefix alone, so that the conversion cannot look past the field.
    const std::string prefix(field.substr(begin, at - begin));
    return std::strtof(prefix.c_str(), nullptr);
}

std::string FormatFixed(double value, int decimals) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof text) return text;
    // Values too large for the buffer (near the float limit).
    std::string big(static_cast<std::size_t>(length), '\0');
    std::snprintf(big.data(), big.size() + 1, "%.*f", decimals, value);
    return big;
}

}  // namespace kerbo::data
