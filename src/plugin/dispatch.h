// Where each working callback lands: the one place that ties the decoded
// callbacks to the subsystems that do the work.
#pragma once

namespace kerbo::plugin {

void DispatchPlayerConnect(int playerid);
void DispatchPlayerDisconnect(int playerid);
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
