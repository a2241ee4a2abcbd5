// Guarded calls on Windows. GCC has no __try, so the frame is a setjmp
// buffer: the crash reporter's vectored exception handler decides whether a
// fault in the call is abandoned, and then AbandonGuardedCall() jumps back.
// The CRT's longjmp also unwinds the structured-exception frames
// registered since, as leaving a __try block does.
#include "fault/guarded_call.h"

#include <csetjmp>
#include <cstdint>

#include "fault/win32/exception_event.h"

namespace kerbo::fault {
namespace {

struct GuardFrame {
    std::jmp_buf jump;
    GuardFrame* outer;
};

thread_local GuardFrame* activeFrame = nullptr;

}  // namespace

bool CallGuarded(GuardedFunction fn, void* context, int* result) {
    GuardFrame frame;
    frame.outer = activeFrame;
    if (setjmp(frame.jump) == 0) {
        activeFrame = &frame;
        *result = fn(context);
        activeFrame = frame.outer;
        return true;
    }
    activeFrame = frame.outer;
    return false;
}

bool InGuardedCall() { return activeFrame != nullptr; }

void AbandonGuardedCall() { longjmp(activeFrame->jump, 1); }

// The thread resumes in AbandonGuardedCall on a stack pointer below the
// guarded call's own frame (whatever lies there belongs to the abandoned
// work), not on the fault's, which may be a stack overflow's.
void ResumeByAbandoningGuardedCall(CONTEXT* context) {
    const auto* saved = reinterpret_cast<const _JUMP_BUFFER*>(&activeFrame->jump);
    const std::uintptr_t below =
        (static_cast<std::uintptr_t>(saved->Esp) - 1024) & ~std::uintptr_t{15};
    context->Esp = static_cast<DWORD>(below - sizeof(void*));  // where a return address would be
    context->Eip = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&AbandonGuardedCall));
}

}  // namespace kerbo::fault
