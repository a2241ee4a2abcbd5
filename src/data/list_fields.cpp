#include "data/list_fields.h"

namespace kerbo::data {
namespace {

using list_words::kEachByte;

bool EndsLine(char c) { return c == '\r' || c == '\n'; }

// The top bit of each byte below '-': ',', '\r' and '\n' are, and of the
// bytes of a number written plainly, none is.
std::uint64_t BytesBelowDash(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kEachByte);
    return ~((low + (0x80 - '-') * kEachByte) | word) & (0x80 * kEachByte);
}

int FindFieldEndsByteByByte(const char* at, const char* end, const char** ends, int count,
                            int most) {
    for (;; ++at) {
        if (at != end && *at != ',' && !EndsLine(*at)) continue;
        ends[count++] = at;
        if (count == most || at == end || *at != ',') return count;
    }
}

}  // namespace

int FindFieldEnds(const char* at, const char* end, const char** ends, int most) {
    int count = 0;
    if (!list_words::kWork) return FindFieldEndsByteByByte(at, end, ends, count, most);
    for (; end - at >= 8; at += 8) {
        for (std::uint64_t low = BytesBelowDash(list_words::Load(at)); low != 0; low &= low - 1) {
            const char* const found = at + std::countr_zero(low) / 8;
            if (*found == ',') {
                ends[count++] = found;
                if (count == most) return count;
            } else if (EndsLine(*found)) {
                ends[count++] = found;
                return count;
            } else {
                // A blank, a quote, ...: not written plainly.
                return FindFieldEndsByteByByte(found, end, ends, count, most);
            }
        }
    }
    return FindFieldEndsByteByByte(at, end, ends, count, most);
}

}  // namespace kerbo::data
