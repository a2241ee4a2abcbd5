// Monotonic high-resolution counter, standing in for the performance
// counter. Tests replace the source with a fake clock they advance by hand.
#pragma once

#include <cstdint>

namespace kerbo::platform {

struct ClockSource {
    virtual ~ClockSource() = default;
    virtual std::int64_t Counter() = 0;    // ticks since an arbitrary origin
    virtual std::int64_t Frequency() = 0;  // ticks per second
};

std::int64_t CounterNow();
std::int64_t CounterFrequency();
// Milliseconds on the same monotonic clock.
std::int64_t NowMilliseconds();

// Replaces the clock for the whole module (nullptr restores the system clock).
void SetClockSource(ClockSource* source);

}  // namespace kerbo::platform
