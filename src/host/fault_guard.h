// Guarded dispatch: the work of a few callbacks (and of the result-text
// timer) runs inside a guard, so that a hardware fault raised while handling
// one player's event costs that player a kick instead of the server.
//
// The fault itself is caught by the crash reporter: when it decides the
// guard should handle the fault, it calls AbandonGuardedRegion(), which
// leaves the region at once (nothing it did is undone) and runs the guard's
// handler: message and kick where the guard says so, the log line, and the
// guard's result.
#pragma once

#include <csetjmp>
#include <utility>

namespace kerbo::host {

struct FaultGuard {
    const char* name;      // logged
    int line;              // logged, a fixed constant of each guard
    const char* file;      // logged
    bool kicksPlayer;      // tell the player to reconnect, then kick
    int resultAfterFault;  // what the guarded callback returns then
};

inline constexpr FaultGuard kDisconnectGuard{"n_OnPlayerDisconnect", 55, "callback", false, 1};
inline constexpr FaultGuard kCommandTextGuard{"n_OnPlayerCommandText", 113, "callback", true, 0};
inline constexpr FaultGuard kRaceCheckpointGuard{"n_OnPlayerEnterRaceCheckpoint", 155, "callback",
                                                 true, 1};
inline constexpr FaultGuard kDialogResponseGuard{"n_OnDialogResponse", 271, "callback", true, 0};
inline constexpr FaultGuard kMissionStatsGuard{"TimerMissionStats", 650, "Event", false, 0};

// Windows has no sigsetjmp; its setjmp/longjmp also unwinds the structured
// exception frames registered since, as leaving a __try block does.
#if defined(_WIN32)
using GuardJumpBuffer = std::jmp_buf;
#define KERBO_GUARD_SETJMP(buffer) setjmp(buffer)
#define KERBO_GUARD_LONGJMP(buffer) longjmp(buffer, 1)
#else
using GuardJumpBuffer = sigjmp_buf;
#define KERBO_GUARD_SETJMP(buffer) sigsetjmp(buffer, 1)
#define KERBO_GUARD_LONGJMP(buffer) siglongjmp(buffer, 1)
#endif

struct GuardFrame {
    GuardJumpBuffer jump;
    GuardFrame* outer;
};

// The innermost guard of this thread, or nullptr when no guarded work runs.
GuardFrame* ActiveGuardFrame();
void SetActiveGuardFrame(GuardFrame* frame);

// Leaves the innermost guarded region; only valid while ActiveGuardFrame()
// is set.
[[noreturn]] void AbandonGuardedRegion();

// The handler run after the region was abandoned.
int HandleGuardedFault(const FaultGuard& guard, int playerid);

// Runs `work` (returning int) inside the guard.
template <typename Work>
int RunGuarded(const FaultGuard& guard, int playerid, Work&& work) {
    GuardFrame frame;
    frame.outer = ActiveGuardFrame();
    if (KERBO_GUARD_SETJMP(frame.jump) == 0) {
        SetActiveGuardFrame(&frame);
        const int result = std::forward<Work>(work)();
        SetActiveGuardFrame(frame.outer);
        return result;
    }
    SetActiveGuardFrame(frame.outer);
    return HandleGuardedFault(guard, playerid);
}

}  // namespace kerbo::host
