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

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#define KERBO_DIGITS_IN_VECTORS 1
#endif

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

[[gnu::always_inline]] inline std::uint64_t Load(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The top bit of each of the word's bytes that is no digit.
[[gnu::always_inline]] inline std::uint64_t NonDigits(std::uint64_t word) {
    // Per byte: the digits become 0 to 9, every other byte 10 or more, and
    // the top bit of low + 0x76 is set from 10 up (no carries: low is at
    // most 0x7F); bytes of 0x80 and above keep their own top bit.
    const std::uint64_t values = word ^ (0x30 * kEachByte);
    const std::uint64_t low = values & (0x7F * kEachByte);
    return ((low + 0x76 * kEachByte) | values) & (0x80 * kEachByte);
}

// How many of the word's bytes, from the first, are digits.
[[gnu::always_inline]] inline std::ptrdiff_t LeadingDigits(std::uint64_t word) {
    return std::countr_zero(NonDigits(word)) / 8;  // 64 / 8 for a word of digits
}

// The value of the word's first `count` (1 to 8) bytes, all digits.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t word, std::ptrdiff_t count) {
    // Shifted up, the digits follow leading zeros in an eight-digit number.
    word = (word & (0x0F * kEachByte)) << (8 * (8 - count));
    word = ((word * 2561) >> 8) & 0x00FF00FF00FF00FFull;
    word = ((word * 6553601) >> 16) & 0x0000FFFF0000FFFFull;
    return (word * 42949672960001ull) >> 32;
}

// The first `count` (1 to 8) bytes of `whole` and the first six of
// `fraction`, all digits, as one integer: the whole digits then the six.
// With vectors, both words go through DigitsValue's steps side by side.
[[gnu::always_inline]] inline std::uint64_t WrittenDigits(std::uint64_t whole, std::ptrdiff_t count,
                                                          std::uint64_t fraction) {
#if defined(KERBO_DIGITS_IN_VECTORS)
    const auto high = static_cast<long long>((whole & (0x0F * kEachByte)) << (8 * (8 - count)));
    const auto low = static_cast<long long>((fraction & (0x0F * kEachByte)) << 16);
    __m128i x = _mm_set_epi64x(high, low);
    // 16-bit lanes: first digit * 10 + second (the first byte is the
    // lane's low one); 32-bit: first pair * 100 + second; 64-bit: first
    // four * 10^4 + second four.
    x = _mm_srli_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(10 * 256 + 1)), 8);
    x = _mm_madd_epi16(x, _mm_set1_epi32((1 << 16) | 100));
    x = _mm_add_epi64(_mm_mul_epu32(x, _mm_set1_epi64x(10000)), _mm_srli_epi64(x, 32));
    const auto fractionValue = static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
    const auto wholeValue = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
    return wholeValue * 1000000 + fractionValue;
#else
    return DigitsValue(whole, count) * 1000000 + DigitsValue(fraction, 6);
#endif
}

// digits / 10^decimals rounded to float, for digits below 10^14 and 0 to 7
// decimals, as PlainDecimalToFloat rounds it (the correctly rounded float),
// with a product in place of its quotient. The digits are an exact double
// d, the reciprocal r = 10^-decimals is correctly rounded, so the product
// a = d * r, rounded once more, lies within 1.5 units of its last place of
// the exact value q (|d * r - q| <= q * 2^-53, plus half a unit). A double
// rounds to float by its low 29 bits; q and a round to the same float
// unless a float midpoint (low bits 1 then 28 zeros) lies between them,
// that is unless a's low bits are within a few units of that pattern (a
// power of two, where the unit changes, is far from any midpoint). Those,
// and q exactly a midpoint among them, are left to the exact readers.
// Zero times r keeps the sign as PlainDecimalToFloat's own zero does; the
// rest lies between 1e-7 and 1e14, inside the float's normal range.
[[gnu::always_inline]] inline bool ShortDecimalToFloat(bool negative, std::uint64_t digits,
                                                       std::ptrdiff_t decimals, float& value) {
    static constexpr double kReciprocals[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    const double product =
        static_cast<double>(static_cast<std::int64_t>(digits)) * kReciprocals[decimals];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &product, sizeof bits);
    constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;
    constexpr std::uint64_t kMargin = 4;  // units of the last place, beyond the 1.5
    if ((bits & kLowBits) - (kMidpoint - kMargin) <= 2 * kMargin) return false;
    value = static_cast<float>(negative ? -product : product);
    return true;
}

// At most this many bytes from a number's first are looked at: the sign, a
// word of whole digits, the point, a word of decimals.
inline constexpr std::ptrdiff_t kNumberReach = 17;
inline constexpr std::ptrdiff_t kWrittenWidth = 15;

// The writers' form, "-123.456789", with at most 7 digits on either side of
// the point (a point with no decimals after it too), read at `at`. Returns
// the byte after the number, or nullptr for anything else (FieldToFloat
// then decides) and when fewer than kNumberReach bytes lie before
// `readable`. The number ends at the first byte that cannot continue it,
// so a field [at, end) is read exactly when the return is `end`.
[[gnu::always_inline]] inline const char* ReadPlainFloat(const char* at, const char* readable,
                                                         float& value) {
    if (!kWork || readable - at < kNumberReach) return nullptr;
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    const std::uint64_t wholeWord = Load(at);
    const std::ptrdiff_t wholeDigits = LeadingDigits(wholeWord);
    if (wholeDigits == 0 || wholeDigits > kMostDigits) return nullptr;
    std::uint64_t digits = DigitsValue(wholeWord, wholeDigits);
    at += wholeDigits;
    std::ptrdiff_t decimals = 0;
    if (*at == '.') {
        const std::uint64_t fraction = Load(++at);
        decimals = LeadingDigits(fraction);
        if (decimals > kMostDigits) return nullptr;
        // Six, as the writers write them, with the shifts made constant.
        if (decimals == 6) {
            digits = digits * 1000000 + DigitsValue(fraction, 6);
        } else if (decimals > 0) {
            digits = digits * kPowersOfTen[decimals] + DigitsValue(fraction, decimals);
        }
        at += decimals;
    }
    return ShortDecimalToFloat(negative, digits, decimals, value) ? at : nullptr;
}

// The writers' own form (AppendFixed with 6 decimals), "-1500.250000": an
// optional '-', 1 to 7 digits, '.', 6 digits, at most kWrittenWidth bytes;
// otherwise as ReadPlainFloat, but the caller sees to it that kNumberReach
// bytes from `at` are readable. Where the number ends follows from its
// point alone, before the decimals are read: a line's fields can follow
// each other without waiting.
[[gnu::always_inline]] inline const char* ReadWrittenFloat(const char* at, float& value) {
    if (!kWork) return nullptr;
    // The point is found in the first word, the sign taken for a digit
    // there: the next field's start waits for one load, not two.
    const std::uint64_t first = Load(at);
    const bool negative = (first & 0xFF) == '-';
    const std::uint64_t ends = NonDigits(first) & ~std::uint64_t{negative ? 0x80u : 0u};
    const std::ptrdiff_t width = std::countr_zero(ends) / 8;  // 64 / 8 for a word of digits
    const std::ptrdiff_t wholeDigits = width - (negative ? 1 : 0);
    const char* const point = at + width;
    if (wholeDigits == 0 || wholeDigits > kMostDigits || *point != '.') return nullptr;
    // Six digits; the byte after them, which ends the field, is the
    // caller's to look at.
    const std::uint64_t fraction = Load(point + 1);
    if ((NonDigits(fraction) & 0x0000808080808080ull) != 0) return nullptr;
    const std::uint64_t wholeWord = negative ? first >> 8 : first;
    const std::uint64_t digits = WrittenDigits(wholeWord, wholeDigits, fraction);
    return ShortDecimalToFloat(negative, digits, 6, value) ? point + 7 : nullptr;
}

// "-1234567": at most 7 digits, as ReadPlainFloat.
[[gnu::always_inline]] inline const char* ReadPlainInt(const char* at, const char* readable,
                                                       std::int32_t& value) {
    constexpr std::ptrdiff_t kReach = 9;  // sign and a word
    if (!kWork || readable - at < kReach) return nullptr;
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    const std::uint64_t word = Load(at);
    const std::ptrdiff_t count = LeadingDigits(word);
    if (count == 0 || count > kMostDigits) return nullptr;
    const auto magnitude = static_cast<std::int32_t>(DigitsValue(word, count));
    value = negative ? -magnitude : magnitude;
    return at + count;
}

}  // namespace list_words

// The field [begin, end). `readable` is the end of the text the field lies
// in: the bytes up to there may be looked at, never used.
inline float FloatField(const char* begin, const char* end, const char* readable) {
    float value = 0.0f;
    if (list_words::ReadPlainFloat(begin, readable, value) == end) return value;
    return FieldToFloat({begin, static_cast<std::size_t>(end - begin)});
}

inline std::int32_t IntField(const char* begin, const char* end, const char* readable) {
    std::int32_t value = 0;
    if (list_words::ReadPlainInt(begin, readable, value) == end) return value;
    return FieldToInt({begin, static_cast<std::size_t>(end - begin)});
}

}  // namespace kerbo::data
