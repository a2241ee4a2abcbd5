// The call stack of a fault, walked by the debug-help library's StackWalk64
// from the fault's registers, with the symbol handler's function-table and
// module-base routines (so inside BeginSymbolLookup / EndSymbolLookup).
#include "fault/stack_walk.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include "fault/module_lookup.h"
#include "fault/safe_memory.h"

namespace kerbo::fault {
namespace {

CONTEXT ContextOf(const CpuRegisters& r) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    context.Eax = static_cast<DWORD>(r.ax);
    context.Ebx = static_cast<DWORD>(r.bx);
    context.Ecx = static_cast<DWORD>(r.cx);
    context.Edx = static_cast<DWORD>(r.dx);
    context.Esi = static_cast<DWORD>(r.si);
    context.Edi = static_cast<DWORD>(r.di);
    context.Ebp = static_cast<DWORD>(r.bp);
    context.Esp = static_cast<DWORD>(r.sp);
    context.Eip = static_cast<DWORD>(r.ip);
    context.EFlags = r.flags;
    context.SegCs = r.cs;
    context.SegSs = r.ss;
    context.SegDs = r.ds;
    context.SegEs = r.es;
    context.SegFs = r.fs;
    context.SegGs = r.gs;
    return context;
}

}  // namespace

int WalkStack(const CpuRegisters& registers, StackFrame* frames, int max) {
    if (max <= 0) return 0;
    CONTEXT context = ContextOf(registers);
    int count = 0;
    // A call through a bad pointer lands outside every image, where the
    // walker finds nothing: show that frame, then walk on from the caller's
    // return address on top of the stack.
    ModuleAddress where{};
    DWORD returnAddress = 0;
    if (!LookUpModule(context.Eip, &where) &&
        ReadMemory(context.Esp, &returnAddress, sizeof returnAddress) &&
        LookUpModule(returnAddress, &where)) {
        frames[count++] = StackFrame{context.Eip, context.Ebp};
        context.Eip = returnAddress;
        context.Esp += sizeof returnAddress;
    }
    STACKFRAME64 frame{};
    frame.AddrPC.Offset = context.Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context.Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    while (count < max &&
           StackWalk64(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame,
                       &context, nullptr, SymFunctionTableAccess64, SymGetModuleBase64, nullptr) &&
           frame.AddrFrame.Offset != 0) {
        frames[count++] = StackFrame{static_cast<std::uintptr_t>(frame.AddrPC.Offset),
                                     static_cast<std::uintptr_t>(frame.AddrFrame.Offset)};
    }
    return count;
}

}  // namespace kerbo::fault
