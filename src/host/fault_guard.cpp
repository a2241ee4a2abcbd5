#include "host/fault_guard.h"

#include "host/amx_calls.h"
#include "host/log.h"
#include "host/module_state.h"
#include "host/natives.h"

namespace kerbo::host {
namespace {

// Read by the fault handler. Linux: initial-exec, so that touching it there
// never allocates the thread's block of the module's thread-local storage.
// Windows (emulated TLS) allocates at the first use, in RunGuardedCall.
#if defined(_WIN32)
thread_local const FaultGuard* activeGuard = nullptr;
#else
thread_local const FaultGuard* activeGuard __attribute__((tls_model("initial-exec"))) = nullptr;
#endif

}  // namespace

const FaultGuard* CurrentGuard() { return activeGuard; }

int HandleGuardedFault(const FaultGuard& guard, int playerid) {
    if (guard.kicksPlayer) {
        natives::SendClientMessage(
            playerid, "{00EEEE} [赛车] 系统检测到您的游戏状态不正常, 请重新连接服务器.");
        natives::Kick(playerid);
    }
    Log("Exception raised at %s (line: %d) in %s.", guard.name, guard.loggedLineNumber,
        guard.loggedPlace);
    return guard.resultAfterFault;
}

int RunGuardedCall(const FaultGuard& guard, int playerid, fault::GuardedFunction fn,
                   void* context) {
    // Texts the abandoned work had put on the interface script's heap for a
    // native call are never released by that call: give the heap back to
    // where it stood, or every fault would shrink it for good.
    abi::Amx* const script = InterfaceScript;
    const abi::cell heapTop = script != nullptr ? script->hea : 0;
    int result = 0;
    const FaultGuard* const outer = activeGuard;
    activeGuard = &guard;
    const bool finished = fault::CallGuarded(fn, context, &result);
    activeGuard = outer;
    if (finished) return result;
    if (script != nullptr && script == InterfaceScript) amx_Release(script, heapTop);
    return HandleGuardedFault(guard, playerid);
}

}  // namespace kerbo::host
