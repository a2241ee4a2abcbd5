// The process-wide handlers for hardware faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP), run on an alternate signal stack so that a stack
// overflow is caught too. A Windows build puts its unhandled-exception
// filter behind the same calls.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdint>

namespace kerbo::fault {

// The processor state at the fault, in the machine's own register names;
// on i386 the upper halves are zero.
struct CpuRegisters {
    std::uint64_t ax, bx, cx, dx, si, di, bp, sp, ip;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint32_t flags;
    std::uint16_t cs, ss, ds, es, fs, gs;
};

struct FaultEvent {
    int signal;
    int signalCode;               // si_code
    std::uintptr_t address;       // si_addr: the address the fault was about
    std::uint32_t exceptionCode;  // the Windows-style code, 0 when none fits
    long threadId;
    CpuRegisters registers;
    void* signalInfo;  // siginfo_t*, for passing the fault on
    void* context;     // ucontext_t*
};

// Called on the faulting thread, inside the signal handler.
using FaultHandler = void (*)(const FaultEvent& fault);

// Installs `handler` for the fault signals, keeping the handlers installed
// before; gives this thread an alternate signal stack when it has none.
void InstallFaultHandlers(FaultHandler handler);
// Puts the handlers installed before back.
void UninstallFaultHandlers();

// Inside the handler, before leaving it by a jump: puts back the signal
// mask of the code the fault interrupted, as returning from the handler
// would (POSIX).
void RestoreInterruptedSignalMask(const FaultEvent& fault);

// Hands the fault to the handler installed before ours, or to the default
// action (which ends the process when the handler returns).
void PassFaultOn(const FaultEvent& fault);

// The system's text for a signal without an exception code of its own
// (static text, safe in the handler), or "".
const char* SignalText(int signal);

// The system's text for an exception code without a name of its own (on
// Windows from NTDLL.DLL's messages), or "".
const char* ExceptionCodeText(std::uint32_t code);

}  // namespace kerbo::fault
