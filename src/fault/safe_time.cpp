/*
 * Turns the real-time clock into a local date and time by arithmetic on a stored zone offset.
 * RefreshLocalTimeOffset must run beforehand, outside the handler; SafeLocalTime then only loads
 * the offset. The monotonic clock and the sleep do not depend on it.
 */
#include "fault/safe_time.h"

#include <time.h>

#include <atomic>
#include <cstdint>

namespace kerbo::fault {
namespace {

// Zero until the first refresh, which makes the local time UTC.
std::atomic<long> offsetSeconds{0};

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
    // Counts from 0000-03-01, so that a leap day falls at the end of a year. Day 0 becomes 719468:
    // era 4, year 369, day 306, month 10 from March, which is 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    *month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    *year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (*month <= 2));
}

}  // namespace

void RefreshLocalTimeOffset() {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) != nullptr) offsetSeconds = local.tm_gmtoff;
}

LocalTime SafeLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t seconds = static_cast<std::int64_t>(now.tv_sec) + offsetSeconds.load();
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so second -1 must become 23:59:59 of the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    LocalTime t{};
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

std::int64_t SafeMonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void SafeSleepMilliseconds(int milliseconds) {
    // Split because tv_nsec must stay below a second: 1500 gives 1 s and 500000000 ns.
    const timespec pause{milliseconds / 1000, milliseconds % 1000 * 1'000'000L};
    nanosleep(&pause, nullptr);
}

}  // namespace kerbo::fault
