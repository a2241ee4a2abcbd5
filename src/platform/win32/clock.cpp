// The performance counter, the high-resolution clock of Windows.
#include "platform/clock.h"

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
            // At least 1, because NowMilliseconds divides by it.
            return value.QuadPart > 0 ? value.QuadPart : 1;
        }();
        return frequency;
    }
};

PerformanceCounterClock systemClock;
// Never null. Counts from different sources have unrelated origins, so times taken before a switch
// do not compare with later ones.
ClockSource* activeClock = &systemClock;

}  // namespace

std::int64_t CounterNow() { return activeClock->Counter(); }
std::int64_t CounterFrequency() { return activeClock->Frequency(); }

std::int64_t NowMilliseconds() {
    const std::int64_t counter = activeClock->Counter();
    const std::int64_t frequency = activeClock->Frequency();
    // Whole seconds and remainder are scaled apart, since counter * 1000 could overflow. With
    // frequency 10,000,000, a counter of 25,000,000 gives 2 * 1000 + 500 = 2500.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

// Null brings back the system clock.
void SetClockSource(ClockSource* source) { activeClock = source ? source : &systemClock; }

}  // namespace kerbo::platform
