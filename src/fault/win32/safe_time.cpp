// GetLocalTime takes no lock a fault could hold, so it is called as it is.
#include "fault/safe_time.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::fault {

void RefreshLocalTimeOffset() {}

LocalTime SafeLocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                     now.wMinute, now.wSecond, now.wMilliseconds};
}

std::int64_t SafeMonotonicMilliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }

void SafeSleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace kerbo::fault
