// How long one file name (one part of a path) may be. Linux's NAME_MAX and
// Windows' limit are both 255; the limit counts bytes here, which on Windows
// is never fewer than the UTF-16 units it counts itself.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace kerbo::platform {

inline constexpr std::size_t kMaxFileNameBytes = 255;

// The longest ending TemporaryFileName gives a file: ".tmp-", the process
// number, "-", the counter. Taken for the widest process number of any
// build (a 64-bit unsigned long), so that one name fits in every build.
inline constexpr std::size_t kLongestTemporarySuffixBytes =
    5 + std::numeric_limits<unsigned long long>::digits10 + 1 + 1 +
    std::numeric_limits<unsigned>::digits10 + 1;
static_assert(sizeof(unsigned long) <= sizeof(unsigned long long));

// The longest stem that, followed by `extension` and then by any temporary
// suffix, still makes one file name.
constexpr std::size_t LongestStemBytes(std::string_view extension) {
    return kMaxFileNameBytes - extension.size() - kLongestTemporarySuffixBytes;
}

}  // namespace kerbo::platform
