/*
 * Turns player and console events into calls on the slot data, the commands and the running race.
 * A player's slot ties them together: its event pointer decides whether a death or disconnect has
 * a race to leave, so it must stay intact until the leave command has run. Clicking a player takes
 * the same path as typed command text.
 */
#include "host/dispatch.h"

#include <cstdio>

#include "commands/leave.h"
#include "commands/race_command.h"
#include "data/player_slot.h"
#include "data/profile_file.h"
#include "host/console.h"
#include "host/natives.h"
#include "race/event.h"
#include "race/finish.h"

namespace kerbo::host {

void DispatchPlayerConnect(int playerid) {
    // Reset before loading, or the reset would wipe the profile just read.
    data::ResetPlayerSlot(playerid);
    data::LoadProfile(playerid);
}

namespace {

// Death and disconnect take a racing player out through the leave command,
// so that a creator's leave before the start signal cancels the event.
void LeaveEventByCommand(int playerid) {
    if (data::PlayerSlotTable[static_cast<std::size_t>(playerid)].event == nullptr) return;
    commands::LeaveCommandOfDeathOrDisconnect(playerid);
}

}  // namespace

void DispatchPlayerDisconnect(int playerid) {
    // Leave first: after the reset the slot would no longer name the event to leave.
    LeaveEventByCommand(playerid);
    data::ResetPlayerSlot(playerid);
}

void DispatchPlayerDeath(int playerid) { LeaveEventByCommand(playerid); }

int DispatchPlayerCommandText(int playerid, const char* text) {
    return commands::RaceCommand(playerid, text);
}

void DispatchPlayerEnterRaceCheckpoint(int playerid) {
    race::Event* event = race::EventOfPlayer(playerid);
    if (event == nullptr) return;
    if (event->started) {
        race::OnRaceCheckpoint(*event, playerid);
    } else if (!event->countingDown) {
        // Reached only before the countdown; during it a checkpoint is ignored silently.
        natives::SendClientMessage(playerid, "{00EEEE} [赛车] 比赛尚未开始, 请做好准备!");
    }
}

int DispatchRconCommand(const char* command) { return ConsoleCommand(command); }

int DispatchDialogResponse(int /*playerid*/, int /*dialogid*/, int /*response*/, int /*listitem*/,
                           const char* /*inputtext*/) {
    return 0;
}

void DispatchPlayerClickPlayer(int playerid, int clickedid, int source) {
    if (source != 0) return;
    char command[32];
    // Clicking player 7 gives "/r join 7". Even the longest int needs 8 + 11 characters and the
    // terminator, 20 of the 32 bytes.
    std::snprintf(command, sizeof command, "/r join %d", clickedid);
    DispatchPlayerCommandText(playerid, command);
}

int DispatchPlayerEditObject(const ObjectEditResult& /*edit*/) { return 0; }

}  // namespace kerbo::host
