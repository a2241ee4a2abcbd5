// The numeric fields of a list value ("1.5,-2,3"), read in place where they
// lie in the file's text. A field runs to the next ',' or to the end of its
// line ('\r', '\n' or the end of the text). The ends of a line's fields are
// found first, a word at a time, so that the fields can then be read
// independently of each other; each reads what FieldToFloat or FieldToInt
// reads from the same field, bit for bit.
//
// Words are eight bytes read as one little-endian integer (the first byte
// is the lowest); on a big-endian machine everything goes a byte at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "data/ini_lists.h"

namespace kerbo::data {

// The ends of the first `most` fields from `at`, in order: each a ',' or
// the end of the line, which ends the last. Returns how many it stored.
int FindFieldEnds(const char* at, const char* end, const char** ends, int most);

namespace list_words {

inline constexpr bool kWork = std::endian::native == std::endian::little;
inline constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
inline constexpr std::uint64_t kPowersOfTen[] = {1,     10,     100,     1000,
                                                 10000, 100000, 1000000, 10000000};
// At most 7 digits on either side of the point: a word holds them with the
// sign or the point.
inline constexpr std::ptrdiff_t kMostDigits = 7;

inline std::uint64_t Load(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// How many of the word's bytes, from the first, are digits.
inline std::ptrdiff_t LeadingDigits(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kEachByte);
    // Per byte, without carries: the top bit of low + 0x50 is set from '0'
    // up, of low + 0x46 from ':' up; bytes of 0x80 and above are no digits.
    const std::uint64_t nonDigit =
        (~(low + 0x50 * kEachByte) | (low + 0x46 * kEachByte) | word) & (0x80 * kEachByte);
    return nonDigit == 0 ? 8 : std::countr_zero(nonDigit) / 8;
}

// The value of the word's first `count` (1 to 8) bytes, all digits.
inline std::uint64_t DigitsValue(std::uint64_t word, std::ptrdiff_t count) {
    // Shifted up, the digits follow leading zeros in an eight-digit number.
    word = (word & (0x0F * kEachByte)) << (8 * (8 - count));
    word = ((word * 2561) >> 8) & 0x00FF00FF00FF00FFull;
    word = ((word * 6553601) >> 16) & 0x0000FFFF0000FFFFull;
    return (word * 42949672960001ull) >> 32;
}

// The writers' form, "-123.456789", with at most 7 digits on either side of
// the point, filling [begin, end); false for anything else (FieldToFloat
// then decides). `readable` bounds the bytes that may be looked at.
inline bool ReadShortDecimal(const char* begin, const char* end, const char* readable,
                             float& value) {
    constexpr std::ptrdiff_t kReach = 17;  // sign, a word, the point, a word
    if (!kWork || readable - begin < kReach || begin == end) return false;
    const bool negative = *begin == '-';
    const char* const whole = begin + (negative ? 1 : 0);
    const std::uint64_t wholeWord = Load(whole);
    const std::ptrdiff_t wholeDigits = LeadingDigits(wholeWord);
    // (A field cut short by the buffer may have digits after its end.)
    if (wholeDigits == 0 || wholeDigits > kMostDigits || wholeDigits > end - whole) return false;
    std::uint64_t digits = DigitsValue(wholeWord, wholeDigits);
    const char* const point = whole + wholeDigits;
    std::ptrdiff_t decimals = 0;
    if (point != end) {
        decimals = end - point - 1;
        if (*point != '.' || decimals > kMostDigits) return false;
        if (decimals > 0) {
            const std::uint64_t fraction = Load(point + 1);
            if (LeadingDigits(fraction) < decimals) return false;
            // Six, as the writers write them, with the shifts made constant.
            digits = decimals == 6
                         ? digits * 1000000 + DigitsValue(fraction, 6)
                         : digits * kPowersOfTen[decimals] + DigitsValue(fraction, decimals);
        }
    }
    return PlainDecimalToFloat(negative, digits, static_cast<int>(decimals), value);
}

inline bool ReadShortInt(const char* begin, const char* end, const char* readable,
                         std::int32_t& value) {
    constexpr std::ptrdiff_t kReach = 9;  // sign and a word
    if (!kWork || readable - begin < kReach || begin == end) return false;
    const bool negative = *begin == '-';
    const char* const digits = begin + (negative ? 1 : 0);
    const std::uint64_t word = Load(digits);
    const std::ptrdiff_t count = end - digits;
    if (count == 0 || count > kMostDigits || LeadingDigits(word) < count) return false;
    const auto magnitude = static_cast<std::int32_t>(DigitsValue(word, count));
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace list_words

// The field [begin, end). `readable` is the end of the text the field lies
// in: the bytes up to there may be looked at, never used.
inline float FloatField(const char* begin, const char* end, const char* readable) {
    float value = 0.0f;
    if (list_words::ReadShortDecimal(begin, end, readable, value)) return value;
    return FieldToFloat({begin, static_cast<std::size_t>(end - begin)});
}

inline std::int32_t IntField(const char* begin, const char* end, const char* readable) {
    std::int32_t value = 0;
    if (list_words::ReadShortInt(begin, end, readable, value)) return value;
    return FieldToInt({begin, static_cast<std::size_t>(end - begin)});
}

}  // namespace kerbo::data
