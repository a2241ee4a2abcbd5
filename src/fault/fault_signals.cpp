#include "fault/fault_signals.h"

#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kerbo::fault {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int kSignalCount = static_cast<int>(sizeof kFaultSignals / sizeof kFaultSignals[0]);
// Room for the report and the dump writer, whose buffers are static.
constexpr std::size_t kAltStackSize = 128 * 1024;
// A fault this close below the stack pointer is a stack overflow.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

FaultHandler installedHandler = nullptr;
struct sigaction previous[kSignalCount];
bool installed = false;

alignas(16) unsigned char altStack[kAltStackSize];
bool altStackOurs = false;
stack_t previousAltStack;

int IndexOf(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kFaultSignals[i] == signal) return i;
    return -1;
}

CpuRegisters RegistersOf(const ucontext_t* uc) {
    CpuRegisters r{};
    const greg_t* g = uc->uc_mcontext.gregs;
#if defined(__x86_64__)
    r.ax = static_cast<std::uint64_t>(g[REG_RAX]);
    r.bx = static_cast<std::uint64_t>(g[REG_RBX]);
    r.cx = static_cast<std::uint64_t>(g[REG_RCX]);
    r.dx = static_cast<std::uint64_t>(g[REG_RDX]);
    r.si = static_cast<std::uint64_t>(g[REG_RSI]);
    r.di = static_cast<std::uint64_t>(g[REG_RDI]);
    r.bp = static_cast<std::uint64_t>(g[REG_RBP]);
    r.sp = static_cast<std::uint64_t>(g[REG_RSP]);
    r.ip = static_cast<std::uint64_t>(g[REG_RIP]);
    r.r8 = static_cast<std::uint64_t>(g[REG_R8]);
    r.r9 = static_cast<std::uint64_t>(g[REG_R9]);
    r.r10 = static_cast<std::uint64_t>(g[REG_R10]);
    r.r11 = static_cast<std::uint64_t>(g[REG_R11]);
    r.r12 = static_cast<std::uint64_t>(g[REG_R12]);
    r.r13 = static_cast<std::uint64_t>(g[REG_R13]);
    r.r14 = static_cast<std::uint64_t>(g[REG_R14]);
    r.r15 = static_cast<std::uint64_t>(g[REG_R15]);
    r.flags = static_cast<std::uint32_t>(g[REG_EFL]);
    // cs, gs, fs and (since Linux 4.8) ss in one register-sized slot.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    r.cs = static_cast<std::uint16_t>(segments);
    r.gs = static_cast<std::uint16_t>(segments >> 16);
    r.fs = static_cast<std::uint16_t>(segments >> 32);
    r.ss = static_cast<std::uint16_t>(segments >> 48);
    // ds and es are not saved in 64-bit mode; they never change in a process.
    std::uint16_t ds = 0, es = 0;
    asm("mov %%ds, %0" : "=r"(ds));
    asm("mov %%es, %0" : "=r"(es));
    r.ds = ds;
    r.es = es;
    if (r.ss == 0) {
        std::uint16_t ss = 0;
        asm("mov %%ss, %0" : "=r"(ss));
        r.ss = ss;
    }
#elif defined(__i386__)
    auto u32 = [](greg_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    r.ax = u32(g[REG_EAX]);
    r.bx = u32(g[REG_EBX]);
    r.cx = u32(g[REG_ECX]);
    r.dx = u32(g[REG_EDX]);
    r.si = u32(g[REG_ESI]);
    r.di = u32(g[REG_EDI]);
    r.bp = u32(g[REG_EBP]);
    r.sp = u32(g[REG_ESP]);
    r.ip = u32(g[REG_EIP]);
    r.flags = static_cast<std::uint32_t>(g[REG_EFL]);
    r.cs = static_cast<std::uint16_t>(g[REG_CS]);
    r.ss = static_cast<std::uint16_t>(g[REG_SS]);
    r.ds = static_cast<std::uint16_t>(g[REG_DS]);
    r.es = static_cast<std::uint16_t>(g[REG_ES]);
    r.fs = static_cast<std::uint16_t>(g[REG_FS]);
    r.gs = static_cast<std::uint16_t>(g[REG_GS]);
#else
#error "fault registers: unsupported processor"
#endif
    return r;
}

bool IsStackOverflow(std::uintptr_t address, std::uintptr_t sp) {
    if (address == 0) return false;
    // The write that hits the guard area lies just below the stack
    // pointer, or a little above it once the frame has been reserved.
    return address >= sp ? address - sp < 256 : sp - address < kStackOverflowReach;
}

std::uint32_t ExceptionCodeOf(int signal, int code, std::uintptr_t address, std::uintptr_t sp) {
    switch (signal) {
        case SIGSEGV:
            return IsStackOverflow(address, sp) ? 0xC00000FDu : 0xC0000005u;
        case SIGBUS:
            return 0x80000002u;
        case SIGTRAP:
            return 0x80000003u;
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return 0xC0000094u;
                case FPE_INTOVF:
                    return 0xC0000095u;
                case FPE_FLTDIV:
                    return 0xC000008Eu;
                case FPE_FLTOVF:
                    return 0xC0000091u;
                case FPE_FLTUND:
                    return 0xC0000093u;
                case FPE_FLTRES:
                    return 0xC000008Fu;
                case FPE_FLTINV:
                    return 0xC0000090u;
                case FPE_FLTSUB:
                    return 0xC000008Cu;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

void OnFaultSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    auto* uc = static_cast<ucontext_t*>(context);
    FaultEvent fault{};
    fault.signal = signal;
    fault.signalCode = info->si_code;
    fault.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    fault.threadId = static_cast<long>(syscall(SYS_gettid));
    fault.registers = RegistersOf(uc);
    fault.exceptionCode = ExceptionCodeOf(signal, info->si_code, fault.address,
                                          static_cast<std::uintptr_t>(fault.registers.sp));
    fault.signalInfo = info;
    fault.context = context;
    if (installedHandler != nullptr) {
        installedHandler(fault);
    } else {
        PassFaultOn(fault);
    }
    errno = saved;
}

void GiveThisThreadAnAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0) return;
    if ((current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kAltStackSize) return;
    stack_t ours{};
    ours.ss_sp = altStack;
    ours.ss_size = sizeof altStack;
    if (sigaltstack(&ours, nullptr) == 0) {
        previousAltStack = current;
        altStackOurs = true;
    }
}

}  // namespace

void RestoreInterruptedSignalMask(const FaultEvent& fault) {
    const auto* uc = static_cast<const ucontext_t*>(fault.context);
    pthread_sigmask(SIG_SETMASK, &uc->uc_sigmask, nullptr);
}

void InstallFaultHandlers(FaultHandler handler) {
    if (installed) return;
    installedHandler = handler;
    GiveThisThreadAnAltStack();
    struct sigaction action {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while one is handled ends the process instead of
    // nesting: every fault signal stays blocked inside the handler.
    sigemptyset(&action.sa_mask);
    for (const int signal : kFaultSignals) sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &action, &previous[i]);
    installed = true;
}

void UninstallFaultHandlers() {
    if (!installed) return;
    for (int i = 0; i < kSignalCount; ++i) {
        // A handler installed after ours stays: it is not ours to remove.
        struct sigaction current {};
        if (sigaction(kFaultSignals[i], nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnFaultSignal) {
            sigaction(kFaultSignals[i], &previous[i], nullptr);
        }
    }
    installed = false;
    installedHandler = nullptr;
    if (altStackOurs) {
        stack_t current{};
        // Only when this thread is not running on it.
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) == 0) {
            if ((previousAltStack.ss_flags & SS_DISABLE) != 0) {
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                sigaltstack(&off, nullptr);
            } else {
                sigaltstack(&previousAltStack, nullptr);
            }
            altStackOurs = false;
        }
    }
}

void PassFaultOn(const FaultEvent& fault) {
    const int index = IndexOf(fault.signal);
    auto* info = static_cast<siginfo_t*>(fault.signalInfo);
    if (index >= 0 && installed) {
        const struct sigaction& before = previous[index];
        if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
            before.sa_sigaction(fault.signal, info, fault.context);
            return;
        }
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
            before.sa_handler != SIG_IGN) {
            before.sa_handler(fault.signal);
            return;
        }
    }
    // The default action: a fault of the instruction itself comes back when
    // the handler returns and then ends the process; a sent signal (or a
    // breakpoint, which does not repeat) is raised again and is delivered as
    // soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(fault.signal, &fallback, nullptr);
    if (info->si_code <= 0 || fault.signal == SIGTRAP) {
        syscall(SYS_tgkill, static_cast<long>(getpid()), fault.threadId, fault.signal);
    }
}

const char* SignalText(int signal) {
    const char* text = sigdescr_np(signal);
    return text != nullptr ? text : "";
}

// Linux has no message table for exception codes.
const char* ExceptionCodeText(std::uint32_t) { return ""; }

}  // namespace kerbo::fault
