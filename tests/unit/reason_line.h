// The console line after a failed read or save that gives the system's
// reason. Windows words its reasons its own way (and in the system's
// language), so only the POSIX text is compared word for word.
#pragma once

#include <gmock/gmock.h>

#include <string>

namespace kerbo::testing {

inline std::string ReasonText(const std::string& reason) {
    return "    > Kerbo: Reason: " + reason + ".";
}

// For a failure of the real disk.
inline ::testing::Matcher<std::string> DiskReasonLine(const std::string& posixReason) {
#if defined(_WIN32)
    (void)posixReason;
    return ::testing::StartsWith("    > Kerbo: Reason: ");
#else
    return ::testing::Eq(ReasonText(posixReason));
#endif
}

}  // namespace kerbo::testing
