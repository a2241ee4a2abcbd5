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
