// Where each working callback lands: the one place that ties the decoded
// callbacks to the subsystems that do the work.
#pragma once

#include "platform/guid.h"

namespace kerbo::plugin {

void DispatchPlayerConnect(int playerid);
void DispatchPlayerDisconnect(int playerid);

// What a disconnect must end in, noted before its work: the player's event
// and whether their leave cancels it.
struct DisconnectStart {
    bool inEvent = false;
    platform::Guid event;
    bool cancelsEvent = false;
};
DisconnectStart NoteDisconnectStart(int playerid);
// The rest of a clean disconnect after a fault cut the work short: the player
// ends out of every event (cancelling it for the others when their leave
// does) and with a reset slot, whatever had been done.
void FinishDisconnectAfterFault(int playerid, const DisconnectStart& start);
void DispatchPlayerDeath(int playerid);
int DispatchPlayerCommandText(int playerid, const char* text);
void DispatchPlayerEnterRaceCheckpoint(int playerid);
int DispatchRconCommand(const char* command);
int DispatchDialogResponse(int playerid, int dialogid, int response, int listitem,
                           const char* inputtext);
void DispatchPlayerClickPlayer(int playerid, int clickedid, int source);

struct ObjectEditResult {
    int playerid;
    bool playerObject;
    int response;
    float x, y, z, rx, ry, rz;
};
int DispatchPlayerEditObject(const ObjectEditResult& edit);

}  // namespace kerbo::plugin
