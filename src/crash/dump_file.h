// Where a fault's minidump goes: "Dump/crash.YYYYMDHMS.dmp" next to the
// executable, the date's numbers without leading zeros. Those names can
// repeat (two faults in one second; 1 November 11:11:11 and 11 January
// 11:11:11), so a name already taken gets a counter: crash.N.2.dmp, ...
#pragma once

#include <cstddef>

#include "platform/fault_signals.h"
#include "platform/safe_time.h"

namespace kerbo::crash {

// The dump directory for an executable at `executablePath`.
void DumpDirectoryFor(const char* executablePath, char* out, std::size_t size);

// The file name (without directory) for the time, `counter` 1 for the first.
void DumpFileName(const platform::LocalTime& time, int counter, char* out, std::size_t size);

// Creates `directory` (one level) when missing and writes the dump under
// the first free name. Safe in the signal handler.
bool WriteDumpInto(const char* directory, const platform::FaultEvent& fault,
                   const platform::LocalTime& time);
// The same into the executable's dump directory, or into the one set here
// (for tests; nullptr goes back to the executable's).
bool WriteDumpNextToExecutable(const platform::FaultEvent& fault, const platform::LocalTime& time);
void SetDumpDirectoryForTesting(const char* directory);

}  // namespace kerbo::crash
