/*
 * Reads two POSIX clocks: the monotonic one as a nanosecond counter behind ClockSource, and the
 * real-time one in milliseconds, which can jump when the system time is set.
 */
#include "platform/system_clock.h"

#include <time.h>

namespace kerbo::platform {
namespace {

class MonotonicClock : public ClockSource {
public:
    std::int64_t Counter() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    std::int64_t Frequency() override { return 1'000'000'000; }
};

}  // namespace

ClockSource& SystemClock() {
    static MonotonicClock clock;
    return clock;
}

}  // namespace kerbo::platform

namespace kerbo::platform {

std::int64_t WallClockMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // 2 s and 345,678,901 ns give 2345; the rest of the millisecond is dropped.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace kerbo::platform
