#include "data/ini_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/finite_float.h"
#include "platform/number_text.h"

namespace kerbo::data {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// The form the writers use, "-123.456789": at most 19 digits with at most
// 22 after the point, no exponent. False for any other form: the general
// reader decides.
bool ReadPlainDecimal(std::string_view field, std::size_t at, float& value) {
    const bool negative = at < field.size() && field[at] == '-';
    if (negative) ++at;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    for (; at < field.size() && platform::IsDigit(field[at]); ++at, ++count) {
        digits = digits * 10 + static_cast<std::uint64_t>(field[at] - '0');
    }
    if (at < field.size() && field[at] == '.') {
        for (++at; at < field.size() && platform::IsDigit(field[at]); ++at, ++count, ++decimals) {
            digits = digits * 10 + static_cast<std::uint64_t>(field[at] - '0');
        }
    }
    if (count == 0 || count > kPlainDigits || decimals > kPlainDecimals) return false;
    if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) return false;
    return PlainDecimalToFloat(negative, digits, decimals, value);
}

}  // namespace

std::vector<std::string> SplitList(std::string_view text, char separator) {
    std::vector<std::string> items;
    // One allocation: a command is split at every call.
    items.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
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

void WriteIniInt(ini::IniFile& file, std::string_view section, std::string_view key,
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
    for (; at < field.size() && platform::IsDigit(field[at]); ++at) {
        magnitude = magnitude * 10 + (field[at] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

float FieldToFloat(std::string_view field) {
    std::size_t at = SkipBlanks(field, 0);
    std::size_t digits = at;
    if (at < field.size() && field[at] == '+') {
        digits = ++at;  // from_chars takes only '-'; "+-5" has no number
    } else if (at < field.size() && field[at] == '-') {
        digits = at + 1;
    }
    // Digits or a point must follow the sign: no infinity or NaN forms.
    if (digits >= field.size() || !(platform::IsDigit(field[digits]) || field[digits] == '.'))
        return 0.0f;
    float plain = 0.0f;
    if (ReadPlainDecimal(field, at, plain)) return plain;
    // from_chars takes the longest numeric prefix, never looks past the
    // field or at the locale, and reads no hexadecimal in this format.
    float value = 0.0f;
    const auto [end, error] = std::from_chars(field.data() + at, field.data() + field.size(), value,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of float range: as the C conversion (infinity or zero), then
        // finite, so that no file is ever written with "inf".
        const std::string prefix(
            field.substr(at, static_cast<std::size_t>(end - field.data()) - at));
        return host::FiniteFloat(std::strtof(prefix.c_str(), nullptr));
    }
    return error == std::errc() ? value : 0.0f;
}

namespace {

char* WriteFloatFixed(char* at, double value, int decimals) {
    if (!(static_cast<double>(static_cast<float>(value)) == value)) return nullptr;
    switch (decimals) {
        case 0:
            return data::WriteFixed<0>(at, static_cast<float>(value));
        case 3:
            return data::WriteFixed<3>(at, static_cast<float>(value));
        case 6:
            return data::WriteFixed<6>(at, static_cast<float>(value));
        default:
            return nullptr;
    }
}

}  // namespace

void AppendFixed(platform::TextBuilder& text, double value, int decimals) {
    char* room = text.Room(kFixedRoom);
    if (char* end = WriteFloatFixed(room, value, decimals)) {
        text.Advance(static_cast<std::size_t>(end - room));
        return;
    }
    // The largest float with 6 decimals fits.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error == std::errc())
        text << std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

void AppendFixed(std::string& text, double value, int decimals) {
    platform::TextBuilder builder(text, 32);
    AppendFixed(builder, value, decimals);
}

std::string FormatFixed(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

}  // namespace kerbo::data
