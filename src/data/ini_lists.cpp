#include "data/ini_lists.h"

#include <charconv>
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

std::size_t SplitFields(std::string_view text, char separator, std::string_view* fields,
                        std::size_t capacity) {
    std::size_t count = 0;
    for (;;) {
        const std::size_t at = text.find(separator);
        if (count < capacity) fields[count] = text.substr(0, at);
        ++count;
        if (at == std::string_view::npos) return count;
        text.remove_prefix(at + 1);
    }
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
    // from_chars takes no '+' and never looks past the prefix or at the
    // locale; it leaves out-of-range values to the C conversion's rules.
    std::size_t from = begin;
    if (field[from] == '+') ++from;
    float value = 0.0f;
    if (std::from_chars(field.data() + from, field.data() + at, value).ec ==
        std::errc::result_out_of_range) {
        const std::string prefix(field.substr(begin, at - begin));
        return std::strtof(prefix.c_str(), nullptr);
    }
    return value;
}

std::string FormatFixed(double value, int decimals) {
    // The text printf's "%.*f" gives in the C locale; the largest float
    // with 6 decimals fits.
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    return std::string(text, end);
}

}  // namespace kerbo::data
