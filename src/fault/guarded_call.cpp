#include "fault/guarded_call.h"

#include <csetjmp>

namespace kerbo::fault {
namespace {

struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* outer;
};

// Read by the fault handler: initial-exec, so that touching it there never
// allocates the thread's block of the module's thread-local storage.
thread_local GuardFrame* activeFrame __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

bool CallGuarded(GuardedFunction fn, void* context, int* result) {
    GuardFrame frame;
    frame.outer = activeFrame;
    // The signal mask is not saved, which is a system call at every
    // callback: the fault handler puts the interrupted code's mask back
    // before it jumps (RestoreInterruptedSignalMask), unblocking the fault
    // signals for the next fault.
    if (sigsetjmp(frame.jump, 0) == 0) {
        activeFrame = &frame;
        *result = fn(context);
        activeFrame = frame.outer;
        return true;
    }
    activeFrame = frame.outer;
    return false;
}

bool InGuardedCall() { return activeFrame != nullptr; }

void AbandonGuardedCall() { siglongjmp(activeFrame->jump, 1); }

}  // namespace kerbo::fault
