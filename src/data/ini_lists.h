// Small routines shared by every data-file reader and writer: splitting list
// values, writing integers, and converting the numeric fields of a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini.h"

namespace kerbo::data {

// Splits at every separator, without trimming: always one item more than
// the text has separators ("" gives one empty item, "a," gives "a" and "").
std::vector<std::string> SplitList(std::string_view text, char separator);

// The same split without copies, for the readers: stores the first
// `capacity` items as views into `text` and returns the number of items.
std::size_t SplitFields(std::string_view text, char separator, std::string_view* fields,
                        std::size_t capacity);

// Sets the key to the value in plain decimal (minus sign when negative).
void WriteIniInt(ini::IniFile& file, std::string_view section, std::string_view key,
                 std::int32_t value);

// The longest numeric prefix after leading blanks, 0 when there is none.
// Integers: optional sign and decimal digits, clamped to 32 bits. Floats:
// optional sign, digits with an optional point and fraction, an optional
// exponent; no hexadecimal, infinity or NaN forms; always finite (beyond the
// float range: the largest float of the same sign).
std::int32_t FieldToInt(std::string_view field);
float FieldToFloat(std::string_view field);

// FieldToFloat's own reading of the plain form the writers use: the sign,
// the digits as one integer (at most kPlainDigits of them, point dropped)
// and how many came after the point. False when the general reader must
// decide. Inline: the track scan reads thousands of them per file.
inline constexpr int kPlainDigits = 19;
inline constexpr int kPlainDecimals = 22;
inline bool PlainDecimalToFloat(bool negative, std::uint64_t digits, int decimals, float& value) {
    // The digits make an exact integer and the power of ten an exact double,
    // so their quotient is the correctly rounded double (Clinger's fast
    // path); its rounding to float is the correctly rounded float unless the
    // double lies exactly halfway between two floats, or outside the normal
    // float range.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (decimals < 0 || decimals > kPlainDecimals || digits > (std::uint64_t{1} << 53)) {
        return false;
    }
    const double exact = static_cast<double>(digits) / kPowers[decimals];
    if (exact == 0.0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    if (exact < static_cast<double>(std::numeric_limits<float>::min()) ||
        exact > static_cast<double>(std::numeric_limits<float>::max())) {
        return false;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &exact, sizeof bits);
    // A double has 29 more fraction bits than a float: halfway is 1 then 0s.
    constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 29) - 1;
    if ((bits & kLowBits) == (std::uint64_t{1} << 28)) return false;
    value = static_cast<float>(negative ? -exact : exact);
    return true;
}

// Fixed-point text with exactly `decimals` digits after the point, as
// printf's "%.*f" in the C locale.
std::string FormatFixed(double value, int decimals);
void AppendFixed(std::string& text, double value, int decimals);

}  // namespace kerbo::data
