// The text of one crash report, appended to the report file piece by piece
// while the fault is handled: only async-signal-safe work.
#pragma once

#include "fault/fault_signals.h"
#include "fault/safe_time.h"

namespace kerbo::crash {

// Appends the report to the file open at `fd`; `playerRaised` marks a fault
// that a guard is about to handle.
void WriteCrashReport(int fd, const fault::FaultEvent& fault, bool playerRaised,
                      const fault::LocalTime& time);

}  // namespace kerbo::crash
