#include "platform/clock.h"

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

MonotonicClock systemClock;
ClockSource* activeClock = &systemClock;

}  // namespace

std::int64_t CounterNow() { return activeClock->Counter(); }
std::int64_t CounterFrequency() { return activeClock->Frequency(); }

std::int64_t NowMilliseconds() {
    const std::int64_t counter = activeClock->Counter();
    const std::int64_t frequency = activeClock->Frequency();
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

void SetClockSource(ClockSource* source) { activeClock = source ? source : &systemClock; }

}  // namespace kerbo::platform
