#include "platform/clock.h"

#include "platform/system_clock.h"

namespace kerbo::platform {
namespace {

// nullptr: the system clock. Not &SystemClock() here, so that no static
// initialiser elsewhere can see the pointer before it is set.
ClockSource* replacedClock = nullptr;

ClockSource& ActiveClock() { return replacedClock != nullptr ? *replacedClock : SystemClock(); }

}  // namespace

std::int64_t CounterNow() { return ActiveClock().Counter(); }
std::int64_t CounterFrequency() { return ActiveClock().Frequency(); }

std::int64_t NowMilliseconds() {
    ClockSource& clock = ActiveClock();
    const std::int64_t counter = clock.Counter();
    const std::int64_t frequency = clock.Frequency();
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

void SetClockSource(ClockSource* source) { replacedClock = source; }

}  // namespace kerbo::platform
