// The server natives the plugin calls, one proxy each, by the server's names.
// Each finds its native once in the interface script's native table and
// calls it as the script machine would. A proxy that makes no call (the
// native is unavailable, there is no interface script, or the script heap is
// full) returns 0; GetPlayerName then leaves an empty name, the other
// out-arguments keep what the caller put there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "abi/amx.h"
#include "host/invoker.h"

namespace kerbo::natives {

using abi::cell;

// A name's cells: the server's 24 bytes and the terminator.
inline constexpr int kPlayerNameSize = 25;

cell SendClientMessage(int playerid, const char* message);
cell SendClientMessageToAll(const char* message);
cell GameTextForPlayer(int playerid, const char* text);
cell Kick(int playerid);

cell TextDrawCreate(float x, float y, const char* text);
cell TextDrawDestroy(int textDraw);
cell TextDrawLetterSize(int textDraw, float x, float y);
cell TextDrawAlignment(int textDraw);
cell TextDrawColor(int textDraw, cell colour);
cell TextDrawSetShadow(int textDraw);
cell TextDrawSetOutline(int textDraw);
cell TextDrawBackgroundColor(int textDraw);
cell TextDrawFont(int textDraw, int font);
cell TextDrawSetProportional(int textDraw);
cell TextDrawShowForPlayer(int playerid, int textDraw);
cell TextDrawHideForPlayer(int playerid, int textDraw);
cell TextDrawHideForAll(int textDraw);
cell TextDrawSetString(int textDraw, const char* text);

cell ShowPlayerDialog(int playerid, int dialogid, int style, std::string_view info,
                      const char* button1, const char* button2);

cell SetPlayerPos(int playerid, float x, float y, float z);
cell GetPlayerPos(int playerid, float& x, float& y, float& z);
cell SetPlayerInterior(int playerid, int interior);
cell GetPlayerInterior(int playerid);
// `name` holds at least kPlayerNameSize bytes; it gets at most 24 and a zero.
cell GetPlayerName(int playerid, char* name);
// GetPlayerName for one player after another through one allotment of the
// script's heap, kept while the reader lives: a list of a hundred names costs
// the script machine one allotment, not a hundred. Each name is still asked
// of the server when it is read, so it is the name of that moment.
class PlayerNameReader {
public:
    PlayerNameReader();
    // As GetPlayerName(playerid, name).
    cell Read(int playerid, char* name);
    // The name alone to `name` (kPlayerNameSize bytes, zero-terminated),
    // decoded here (DecodeScriptText), not through amx_GetString: returns its
    // length (0 when no call is made).
    std::size_t NameInto(int playerid, char* name);

private:
    cell Call(int playerid);

    host::NativeCall call_;
    cell* cells_ = nullptr;
    cell address_ = 0;
};

cell GetPlayerVehicleID(int playerid);
cell PlayerPlaySound(int playerid, int soundid, float x, float y, float z);

cell SetPlayerRaceCheckpoint(int playerid, int type, float x, float y, float z, float nextX,
                             float nextY, float nextZ, float size);
cell DisablePlayerRaceCheckpoint(int playerid);
cell IsPlayerInRaceCheckpoint(int playerid);
cell IsPlayerConnected(int playerid);
cell IsPlayerInAnyVehicle(int playerid);

cell SetVehiclePos(int vehicleid, float x, float y, float z);
cell LinkVehicleToInterior(int vehicleid, int interior);
cell GetVehicleHealth(int vehicleid, float& health);
cell GetVehicleModel(int vehicleid);

cell CreatePlayerObject(int playerid, int modelid, float x, float y, float z, float rx, float ry,
                        float rz, float drawDistance);
cell SetPlayerObjectPos(int playerid, int objectid, float x, float y, float z);
cell SetPlayerObjectRot(int playerid, int objectid, float rx, float ry, float rz);
cell DestroyPlayerObject(int playerid, int objectid);
cell EditPlayerObject(int playerid, int objectid);

cell GetPVarInt(int playerid, const char* name);
cell SetPVarInt(int playerid, const char* name, int value);

// Conveniences over the proxies above.
// The player's name as GetPlayerName gives it (empty when no call is made).
std::string PlayerName(int playerid);
// PlayerPlaySound at the player's own position.
void PlaySoundAtPlayer(int playerid, int soundid);

}  // namespace kerbo::natives
