/*
 * Passes server callbacks on to the subsystems that act on them, for the most part as plain
 * forwards. Death and disconnect run the leave command while the player is still tied to the
 * event; a disconnect resets the slot only after that. NoteDisconnectStart must run before the
 * disconnect's work, because FinishDisconnectAfterFault relies on its answers once that work has
 * been cut short.
 */
#include "plugin/dispatch.h"

#include <algorithm>
#include <cstdio>

#include "commands/leave.h"
#include "commands/race_command.h"
#include "data/profile_file.h"
#include "dialogs/dialog_router.h"
#include "editor/object_editor.h"
#include "plugin/console.h"
#include "plugin/slot_reset.h"
#include "plugin/store_wiring.h"
#include "race/event.h"
#include "race/finish.h"
#include "store/store.h"

namespace kerbo::plugin {

void DispatchPlayerConnect(int playerid) {
    // The reset comes first because it also drops whatever the store has on its way for this slot;
    // after the load it would drop the new player's profile.
    ResetSlotOfPlayer(playerid);
    LoadProfileOf(playerid);
}

namespace {

// Death and disconnect take a racing player out through the leave command,
// so that a creator's leave before the start signal cancels the event.
void LeaveEventByCommand(int playerid) {
    if (race::EventOfPlayer(playerid) == nullptr) return;
    commands::LeaveCommandOfDeathOrDisconnect(playerid);
}

}  // namespace

void DispatchPlayerDisconnect(int playerid) {
    LeaveEventByCommand(playerid);
    ResetSlotOfPlayer(playerid);
}

DisconnectStart NoteDisconnectStart(int playerid) {
    DisconnectStart start;
    if (const race::Event* event = race::EventOfPlayer(playerid)) {
        start.inEvent = true;
        // The id is kept instead of the pointer, since the event may be gone by the time the note
        // is used; the lookup by id then gives null.
        start.event = event->id;
        start.cancelsEvent =
            commands::LeaveCancelsEvent(playerid, *event, commands::LeaveCause::DeathOrDisconnect);
    }
    return start;
}

void FinishDisconnectAfterFault(int playerid, const DisconnectStart& start) {
    race::Event* event = start.inEvent ? race::FindEventById(start.event) : nullptr;
    if (event != nullptr) {
        // The interrupted work may already have removed the player, so this step is conditional,
        // while FinishLeave runs either way with the answer noted beforehand.
        if (race::IsParticipant(*event, playerid)) race::RemoveFromEvent(*event, playerid);
        commands::FinishLeave(*event, start.cancelsEvent);
    }
    race::ClearPlayerEvent(playerid);
    ResetSlotOfPlayer(playerid);
}

void DispatchPlayerDeath(int playerid) { LeaveEventByCommand(playerid); }

int DispatchPlayerCommandText(int playerid, const char* text) {
    return commands::RaceCommand(playerid, text);
}

void DispatchPlayerEnterRaceCheckpoint(int playerid) {
    race::OnPlayerEnterRaceCheckpoint(playerid);
}

int DispatchRconCommand(const char* command) { return ConsoleCommand(command); }

int DispatchDialogResponse(int playerid, int dialogid, int response, int listitem,
                           const char* inputtext) {
    return dialogs::RouteDialogResponse(playerid, dialogid, response, listitem, inputtext);
}

void DispatchPlayerClickPlayer(int playerid, int clickedid, int source) {
    if (source != 0) return;
    // Clicking player 7 gives "/r join 7", handled like a typed command. The prefix takes 8
    // characters and an int at most 11, so the text fits.
    char command[32];
    std::snprintf(command, sizeof command, "/r join %d", clickedid);
    DispatchPlayerCommandText(playerid, command);
}

int DispatchPlayerEditObject(const ObjectEditResult& edit) {
    return editor::OnObjectEditResult(edit.playerid, {edit.playerObject, edit.response, edit.x,
                                                      edit.y, edit.z, edit.rx, edit.ry, edit.rz});
}

}  // namespace kerbo::plugin
