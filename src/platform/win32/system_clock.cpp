// The performance counter, the high-resolution clock of Windows.
#include "platform/system_clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::platform {
namespace {

class PerformanceCounterClock : public ClockSource {
public:
    std::int64_t Counter() override {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }
    std::int64_t Frequency() override {
        // Fixed at boot; asked once.
        static const std::int64_t frequency = [] {
            LARGE_INTEGER value{};
            QueryPerformanceFrequency(&value);
            // The fallback of 1 lets a caller divide by the result.
            return value.QuadPart > 0 ? value.QuadPart : 1;
        }();
        return frequency;
    }
};

}  // namespace

ClockSource& SystemClock() {
    static PerformanceCounterClock clock;
    return clock;
}

}  // namespace kerbo::platform

namespace kerbo::platform {

std::int64_t WallClockMilliseconds() {
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    // FILETIME splits one 64-bit count into two halves; the low one is unsigned, so widening it
    // sets none of the upper bits.
    const std::int64_t hundredNs =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr std::int64_t kUnixEpochIn100Ns = 116444736000000000;
    // FILETIME counts 100 ns steps from 1601, so the offset to 1970 comes off first; 10000 steps
    // make one millisecond. A count of 116444736000010000 gives 1.
    return (hundredNs - kUnixEpochIn100Ns) / 10000;
}

}  // namespace kerbo::platform
