// The operating system's monotonic clock, behind the replaceable source of
// clock.h: the only part of the clock that differs between platforms.
#pragma once

#include "platform/clock.h"

namespace kerbo::platform {

ClockSource& SystemClock();

}  // namespace kerbo::platform

namespace kerbo::platform {

// Milliseconds since 1970-01-01 UTC: when something happened, for records
// other servers compare (never for durations).
std::int64_t WallClockMilliseconds();

}  // namespace kerbo::platform
