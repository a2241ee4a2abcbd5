// Windows has structured exceptions, not signals: the crash reporter's
// filters take the exception information and make the fault event here.
#include "fault/fault_signals.h"

#include "fault/win32/exception_event.h"

namespace kerbo::fault {
namespace {

// The system's text for a code, kept between two faults (a fault is
// reported by one thread at a time).
char codeText[512];

}  // namespace

FaultEvent FaultEventOf(EXCEPTION_POINTERS* info) {
    FaultEvent fault{};
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    const CONTEXT* c = info->ContextRecord;
    fault.exceptionCode = record->ExceptionCode;
    fault.address =
        record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2
            ? static_cast<std::uintptr_t>(record->ExceptionInformation[1])
            : reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    fault.threadId = static_cast<long>(GetCurrentThreadId());
    CpuRegisters& r = fault.registers;
    r.ax = c->Eax;
    r.bx = c->Ebx;
    r.cx = c->Ecx;
    r.dx = c->Edx;
    r.si = c->Esi;
    r.di = c->Edi;
    r.bp = c->Ebp;
    r.sp = c->Esp;
    r.ip = c->Eip;
    r.flags = c->EFlags;
    r.cs = static_cast<std::uint16_t>(c->SegCs);
    r.ss = static_cast<std::uint16_t>(c->SegSs);
    r.ds = static_cast<std::uint16_t>(c->SegDs);
    r.es = static_cast<std::uint16_t>(c->SegEs);
    r.fs = static_cast<std::uint16_t>(c->SegFs);
    r.gs = static_cast<std::uint16_t>(c->SegGs);
    fault.context = info;
    return fault;
}

const char* SignalText(int) { return ""; }

const char* ExceptionCodeText(std::uint32_t code) {
    const HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        ntdll, code, 0, codeText, sizeof codeText - 1, nullptr);
    codeText[length < sizeof codeText ? length : 0] = '\0';
    return codeText;
}

}  // namespace kerbo::fault
