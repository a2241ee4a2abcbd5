/*
 * Takes the leaver off the participant list first, then clears out the others if the leave cancels
 * the event, and destroys the event once its list is empty.
 */
#include "commands/leave.h"

#include "host/natives.h"

namespace kerbo::commands {
namespace {

// The others go in reverse join order, the last joiner first.
void CancelForOthers(race::Event& event) {
    while (!event.participants.empty()) {
        // Copied out because the removal below drops the entry it is read from; that removal is
        // also what ends the loop.
        const int other = event.participants.back().playerid;
        natives::SendClientMessage(other,
                                   "{00EEEE} [赛车] 赛事发起人取消了比赛, 您自动从比赛中退出了.");
        race::RemoveFromEvent(event, other);
        race::ClearPlayerEvent(other);
    }
}

}  // namespace

bool LeaveCancelsEvent(int playerid, const race::Event& event, LeaveCause cause) {
    return playerid == event.creator && !event.started && cause != LeaveCause::Admin;
}

void FinishLeave(race::Event& event, bool cancels) {
    if (cancels) CancelForOthers(event);
    if (event.participants.empty()) race::DestroyEvent(event);  // `event` is gone now
}

void LeaveEvent(int playerid, race::Event& event, LeaveCause cause) {
    const bool cancels = LeaveCancelsEvent(playerid, event, cause);
    race::RemoveFromEvent(event, playerid);
    FinishLeave(event, cancels);

    // FinishLeave may have destroyed `event`, so from here on only the player id is used.
    race::ClearPlayerEvent(playerid);
    natives::DisablePlayerRaceCheckpoint(playerid);
    natives::SendClientMessage(playerid, "{00EEEE} [赛车] 您离开了比赛.");
}

}  // namespace kerbo::commands
