// Where a fault's minidump goes: "Dump/crash.YYYYMDHMS.dmp" (with the
// platform's separator) next to the executable, the date's numbers without
// leading zeros. Those names can repeat (two faults in one second; 1 November
// 11:11:11 and 11 January 11:11:11), so a name already taken gets a counter:
// crash.N.2.dmp, ... A fault that repeats and a full directory are bounded
// as dump_limits.h says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crash/dump_limits.h"
#include "fault/fault_signals.h"
#include "fault/safe_time.h"

namespace kerbo::crash {

// The dump directory for an executable at `executablePath`.
void DumpDirectoryFor(const char* executablePath, char* out, std::size_t size);

// Room for a dump's file name.
inline constexpr std::size_t kDumpNameSize = 64;

// The file name (without directory) for the time, `counter` 1 for the first.
void DumpFileName(const fault::LocalTime& time, int counter, char* out, std::size_t size);
// Whether `name` is one DumpFileName makes (with any time and counter).
bool IsDumpFileName(const char* name);

// Creates `directory` (one level) when missing and writes the dump under
// the first free name, copied to `writtenName` (kDumpNameSize) when given.
// Safe in the signal handler.
bool WriteDumpInto(const char* directory, const fault::FaultEvent& fault,
                   const fault::LocalTime& time, char* writtenName = nullptr);

struct DumpLimits {
    RepeatedFaultFilter* repeatedFaults;
    std::int64_t nowMilliseconds;  // monotonic
    std::uint64_t budgetBytes;
};

// The dump of a fault handled by `callback` (the guard, nullptr outside
// one), unless its place had one within the minute; after writing, the
// directory is brought within the budget. False when no dump was written.
bool WriteLimitedDumpInto(const char* directory, const fault::FaultEvent& fault,
                          const fault::LocalTime& time, const void* callback,
                          const DumpLimits& limits);

// The directory this process's dumps go to: the crash reporter sets the
// executable's (DumpDirectoryFor) when it is installed. Another directory
// than before also forgets the places dumped before: they were dumped there.
void SetDumpDirectory(const char* directory);
// The same as WriteLimitedDumpInto, into that directory, with this process's
// filter, clock and budget.
bool WriteDumpIntoDumpDirectory(const fault::FaultEvent& fault, const fault::LocalTime& time,
                                const void* callback);

}  // namespace kerbo::crash
