// The local time for the fault handler: localtime_r may take locks, so the
// zone's offset from UTC is taken beforehand (at installation and at Load)
// and applied to the real-time clock by plain arithmetic.
#pragma once

#include <cstdint>

namespace kerbo::platform {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// Takes the zone's current offset; not for the signal handler.
void RefreshLocalTimeOffset();
// Safe in the signal handler.
LocalTime SafeLocalTime();

// Milliseconds on a monotonic clock from an arbitrary origin; safe in the
// signal handler.
std::int64_t SafeMonotonicMilliseconds();

}  // namespace kerbo::platform
