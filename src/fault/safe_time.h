// The local time for the fault handler: localtime_r may take locks, so the
// zone's offset from UTC is taken beforehand (at installation and at Load)
// and applied to the real-time clock by plain arithmetic.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdint>

namespace kerbo::fault {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// Takes the zone's current offset; not for the signal handler.
void RefreshLocalTimeOffset();
LocalTime SafeLocalTime();

// Milliseconds on a monotonic clock from an arbitrary origin.
std::int64_t SafeMonotonicMilliseconds();

// Waits for about that long.
void SafeSleepMilliseconds(int milliseconds);

}  // namespace kerbo::fault
