// Writes a minidump of this process for a fault: header, stream directory,
// system info, the exception with the faulting thread's context, the thread
// list with each thread's stack memory (also in a memory list), and the
// module list with each image's build id. The faulting thread has its whole
// context; another thread, which keeps running, only its stack and
// instruction pointers where the system shows them (waiting in the
// kernel). The exception record follows the Linux convention of minidump
// readers: the signal number as the code, the signal's si_code as the
// flags, the fault address. A Windows build puts MiniDumpWriteDump behind
// the same call.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include "fault/fault_signals.h"

namespace kerbo::fault {

// Creates `path` only when no file of that name exists; false when it
// exists or cannot be written.
bool WriteMinidump(const char* path, const FaultEvent& fault);

}  // namespace kerbo::fault
