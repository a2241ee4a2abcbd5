// Small routines shared by every data-file reader and writer: splitting list
// values, writing integers, and converting the numeric fields of a list.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini.h"
#include "platform/text_builder.h"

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
void AppendFixed(platform::TextBuilder& text, double value, int decimals);

// The writers' short way for floats, inline: a track save writes thousands.
namespace fixed {

// The digit words below are laid out for a little-endian store.
static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint64_t kAsciiZeros = 0x3030303030303030u;

// n (below 10^8) as eight ASCII digits with leading zeros, the first digit
// in the lowest byte: each step splits every lane in two (by 10^4, 10^2,
// 10) at once, the quotients by multiplication with a rounded reciprocal
// that is exact for the lane's range.
inline std::uint64_t EightDigits(std::uint32_t n) {
    std::uint64_t x = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;
    x = tens | ((x - tens * 10) << 8);
    return x | kAsciiZeros;
}

// n (below 10^4) as four ASCII digits with leading zeros, the same way.
inline std::uint32_t FourDigits(std::uint32_t n) {
    std::uint32_t x = (n / 100) | ((n % 100) << 16);
    const std::uint32_t tens = ((x * 103) >> 10) & 0x000F000Fu;
    x = tens | ((x - tens * 10) << 8);
    return x | 0x30303030u;
}

// f (below 10^6) as ".dddddd" in the low seven bytes: three lanes of two
// digits, then the point in front.
inline std::uint64_t PointAndSixDigits(std::uint32_t f) {
    const std::uint32_t high = f / 10000;
    const std::uint32_t low = f - high * 10000;
    const std::uint32_t middle = low / 100;
    std::uint64_t x =
        high | (std::uint64_t{middle} << 16) | (std::uint64_t{low - middle * 100} << 32);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x0000000F000F000Fu;
    x = tens | ((x - tens * 10) << 8);
    return ((x | 0x0000303030303030u) << 8) | '.';
}

// The integer part: its digits without leading zeros (one "0" for zero).
// Writes up to 8 bytes more than it keeps; `at` has room for 24.
inline char* WriteWhole(char* at, std::uint64_t whole) {
    if (whole < 10000u) {
        const std::uint32_t digits = FourDigits(static_cast<std::uint32_t>(whole));
        const std::uint32_t values = digits & 0x0F0F0F0Fu;
        const int zeros = values == 0 ? 3 : std::countr_zero(values) / 8;
        const std::uint32_t kept = digits >> (8 * zeros);
        std::memcpy(at, &kept, sizeof kept);
        return at + 4 - zeros;
    }
    if (whole >= 100000000u) return std::to_chars(at, at + 24, whole).ptr;
    const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(whole));
    const std::uint64_t values = digits & ~kAsciiZeros;
    const int zeros = std::countr_zero(values) / 8;
    const std::uint64_t kept = digits >> (8 * zeros);
    std::memcpy(at, &kept, sizeof kept);
    return at + 8 - zeros;
}

}  // namespace fixed

// Room WriteFixed may write into: a sign, 16 digits and a word of 8.
inline constexpr std::size_t kFixedRoom = 32;

// A float times 10^Decimals (at most 6) is exact in a double: 24 bits of
// the float and at most 20 of the power. Rounding that to an integer (to
// nearest, ties to even) is the rounding of the exact value that to_chars
// does, so the digits are the same, without its general algorithm. Null
// for what is not finite or too large for the short way.
template <int Decimals>
inline char* WriteFixed(char* at, float value) {
    static_assert(Decimals == 0 || Decimals == 3 || Decimals == 6);
    constexpr std::uint32_t kScale = Decimals == 6 ? 1000000 : Decimals == 3 ? 1000 : 1;
    const double scaled = std::fabs(static_cast<double>(value)) * kScale;
    if (!(scaled < 9.0e15)) return nullptr;                   // whole numbers stay exact below 2^53
    auto units = static_cast<std::uint64_t>(scaled);          // the floor: scaled is not negative
    const double rest = scaled - static_cast<double>(units);  // exact
    if (rest > 0.5 || (rest == 0.5 && units % 2 == 1)) ++units;
    *at = '-';
    at += std::signbit(value) ? 1 : 0;
    at = fixed::WriteWhole(at, units / kScale);
    const auto fraction = static_cast<std::uint32_t>(units % kScale);
    if constexpr (Decimals == 6) {
        const std::uint64_t word = fixed::PointAndSixDigits(fraction);
        std::memcpy(at, &word, sizeof word);
        at += 7;
    } else if constexpr (Decimals == 3) {
        // "0ddd", its zero the point.
        const std::uint32_t word = (fixed::FourDigits(fraction) & ~0xFFu) | '.';
        std::memcpy(at, &word, sizeof word);
        at += 4;
    }
    return at;
}

template <int Decimals>
inline void AppendFixed(platform::TextBuilder& text, float value) {
    char* const room = text.Room(kFixedRoom);
    if (char* end = WriteFixed<Decimals>(room, value)) {
        text.Advance(static_cast<std::size_t>(end - room));
    } else {
        AppendFixed(text, static_cast<double>(value), Decimals);
    }
}

}  // namespace kerbo::data
