// The operating system's monotonic clock, behind the replaceable source of
// clock.h: the only part of the clock that differs between platforms.
#pragma once

#include "platform/clock.h"

namespace kerbo::platform {

ClockSource& SystemClock();

}  // namespace kerbo::platform
