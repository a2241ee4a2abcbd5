// Guarded dispatch: the work of a few callbacks (and of the result-text
// timer) runs inside a guard, so that a hardware fault raised while handling
// one player's event costs that player a kick instead of the server.
//
// The fault itself is caught by the crash reporter: after writing its
// report it abandons the guarded call (fault/guarded_call.h), which leaves
// the region at once (nothing it did is undone) and runs the guard's
// handler: message and kick where the guard says so, the log line, and the
// guard's result.
#pragma once

#include <type_traits>

#include "fault/guarded_call.h"

namespace kerbo::host {

// The log line after a fault is "Exception raised at NAME (line: N) in
// PLACE.": N and PLACE are fixed texts of each guard, not where kerbo's
// source is.
struct FaultGuard {
    const char* name;         // the callback or timer guarded, logged
    int loggedLineNumber;     // the log line's N
    const char* loggedPlace;  // the log line's PLACE
    bool kicksPlayer;         // tell the player to reconnect, then kick
    int resultAfterFault;     // what the guarded callback returns then
};

inline constexpr FaultGuard kDisconnectGuard{"n_OnPlayerDisconnect", 55, "callback", false, 1};
inline constexpr FaultGuard kCommandTextGuard{"n_OnPlayerCommandText", 113, "callback", true, 0};
inline constexpr FaultGuard kRaceCheckpointGuard{"n_OnPlayerEnterRaceCheckpoint", 155, "callback",
                                                 true, 1};
inline constexpr FaultGuard kDialogResponseGuard{"n_OnDialogResponse", 271, "callback", true, 0};
inline constexpr FaultGuard kMissionStatsGuard{"TimerMissionStats", 650, "Event", false, 0};

// The guard of this thread's innermost guarded region, nullptr outside one;
// read by the crash reporter while it handles a fault.
const FaultGuard* CurrentGuard();

// The handler run after the region was abandoned.
int HandleGuardedFault(const FaultGuard& guard, int playerid);

// Runs `fn(context)` inside the guard.
int RunGuardedCall(const FaultGuard& guard, int playerid, fault::GuardedFunction fn, void* context);

// The guarded function for a callable: a named function, not a lambda's
// static invoker, so that every symbol reader (also Windows' debug-help
// library) names its frame in a crash report.
template <typename WorkType>
int CallGuardedWork(void* context) {
    return int{(*static_cast<WorkType*>(context))()};
}

// Runs `work` (returning int) inside the guard.
template <typename Work>
int RunGuarded(const FaultGuard& guard, int playerid, Work&& work) {
    using WorkType = std::remove_reference_t<Work>;
    return RunGuardedCall(guard, playerid, &CallGuardedWork<WorkType>,
                          const_cast<std::remove_const_t<WorkType>*>(&work));
}

}  // namespace kerbo::host
