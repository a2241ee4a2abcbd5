// A structured exception as the crash report's fault event, and the
// redirect that abandons a guarded call from a vectored exception handler.
// Windows only.
// Signal-handler rules: src/fault/README.md.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "fault/fault_signals.h"

namespace kerbo::fault {

// The event keeps `info` as its context (for the minidump).
FaultEvent FaultEventOf(EXCEPTION_POINTERS* info);

// Makes the faulting thread, once the exception handler returns
// EXCEPTION_CONTINUE_EXECUTION, leave its innermost guarded call
// (AbandonGuardedCall) instead of running the faulting instruction again.
// Only valid while InGuardedCall() on that thread.
void ResumeByAbandoningGuardedCall(CONTEXT* context);

}  // namespace kerbo::fault
