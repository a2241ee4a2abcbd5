// A clock that moves only when told to; counts in microseconds. Set it with
// platform::SetClockSource.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kerbo::platform {

class FakeClock : public ClockSource {
public:
    std::int64_t Counter() override { return micros_; }
    std::int64_t Frequency() override { return 1'000'000; }
    void AdvanceMilliseconds(std::int64_t ms) { micros_ += ms * 1000; }
    void SetMilliseconds(std::int64_t ms) { micros_ = ms * 1000; }

private:
    std::int64_t micros_ = 0;
};

}  // namespace kerbo::platform
