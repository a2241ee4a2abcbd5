/*
 * Turns typed C++ arguments into script calls and brings the results back. A proxy builds a
 * NativeCall, allots script heap for whatever the native takes by address, then invokes it; a
 * failed lookup or allotment makes Invoke return 0, so proxies that only send need no check of
 * their own. Those that read cells back test ready() first and copy the cells while the NativeCall
 * still lives, because its destructor gives the heap back. PlayerNameReader keeps one such call
 * open over many reads.
 */
#include "host/natives.h"

#include <cstring>

#include "host/amx_calls.h"
#include "host/finite_float.h"
#include "host/invoker.h"

namespace kerbo::natives {

using host::NativeCall;
using host::NativeId;

namespace {

constexpr cell kWhite = static_cast<cell>(0xFFFFFFFFu);
// Colours are RGBA with alpha in the lowest byte, so 0x000000FF is black at full opacity, not
// blue.
constexpr cell kOpaqueBlack = 0x000000FF;
// In milliseconds: one second.
constexpr int kGameTextTime = 1000;
constexpr int kGameTextStyle = 1;
constexpr int kAlignCentre = 2;
constexpr const char* kDialogCaption = "Tovrik's Race System";
// The caption's 20 characters and the terminating zero; a longer caption needs a larger count
// here.
constexpr int kDialogCaptionCells = 21;

// For natives that take only numbers, so nothing is allotted. The C++ type of each argument picks
// its encoding: a float travels as its bits (1.0f as 0x3F800000), an integer by value (1 as 1). A
// whole number meant as a float must therefore be a float before it gets here.
template <typename... Args>
cell Plain(NativeId id, Args... args) {
    NativeCall call(id);
    return call.Invoke(args...);
}

// Copies a float out of a by-reference cell.
float CellValue(const cell* phys) { return host::FiniteFloat(host::CellFloat(*phys)); }

}  // namespace

cell SendClientMessage(int playerid, const char* message) {
    NativeCall call(NativeId::SendClientMessage);
    const cell text = call.Text(message);
    // Invoke puts the arguments' size in bytes ahead of them: three cells here, so the block
    // starts with 12.
    return call.Invoke(playerid, kWhite, text);
}

cell SendClientMessageToAll(const char* message) {
    NativeCall call(NativeId::SendClientMessageToAll);
    const cell text = call.Text(message);
    return call.Invoke(kWhite, text);
}

cell GameTextForPlayer(int playerid, const char* text) {
    NativeCall call(NativeId::GameTextForPlayer);
    const cell address = call.Text(text);
    return call.Invoke(playerid, address, kGameTextTime, kGameTextStyle);
}

cell Kick(int playerid) { return Plain(NativeId::Kick, playerid); }

// The result is the id that the other TextDraw proxies take; 0 also comes back when no call was
// made.
cell TextDrawCreate(float x, float y, const char* text) {
    NativeCall call(NativeId::TextDrawCreate);
    const cell address = call.Text(text);
    return call.Invoke(x, y, address);
}

cell TextDrawDestroy(int textDraw) { return Plain(NativeId::TextDrawDestroy, textDraw); }
cell TextDrawLetterSize(int textDraw, float x, float y) {
    return Plain(NativeId::TextDrawLetterSize, textDraw, x, y);
}
cell TextDrawAlignment(int textDraw) {
    return Plain(NativeId::TextDrawAlignment, textDraw, kAlignCentre);
}
cell TextDrawColor(int textDraw, cell colour) {
    return Plain(NativeId::TextDrawColor, textDraw, colour);
}
cell TextDrawSetShadow(int textDraw) { return Plain(NativeId::TextDrawSetShadow, textDraw, 1); }
cell TextDrawSetOutline(int textDraw) { return Plain(NativeId::TextDrawSetOutline, textDraw, 0); }
cell TextDrawBackgroundColor(int textDraw) {
    return Plain(NativeId::TextDrawBackgroundColor, textDraw, kOpaqueBlack);
}
cell TextDrawFont(int textDraw, int font) { return Plain(NativeId::TextDrawFont, textDraw, font); }
cell TextDrawSetProportional(int textDraw) {
    return Plain(NativeId::TextDrawSetProportional, textDraw, 1);
}
cell TextDrawShowForPlayer(int playerid, int textDraw) {
    return Plain(NativeId::TextDrawShowForPlayer, playerid, textDraw);
}
cell TextDrawHideForPlayer(int playerid, int textDraw) {
    return Plain(NativeId::TextDrawHideForPlayer, playerid, textDraw);
}
cell TextDrawHideForAll(int textDraw) { return Plain(NativeId::TextDrawHideForAll, textDraw); }

cell TextDrawSetString(int textDraw, const char* text) {
    NativeCall call(NativeId::TextDrawSetString);
    const cell address = call.Text(text);
    return call.Invoke(textDraw, address);
}

// The four texts use up all the allotments a NativeCall can record (kMaxAllotments), so another
// text here needs that limit raised too.
cell ShowPlayerDialog(int playerid, int dialogid, int style, std::string_view info,
                      const char* button1, const char* button2) {
    NativeCall call(NativeId::ShowPlayerDialog);
    const cell caption = call.Text(kDialogCaption, kDialogCaptionCells);
    const cell infoAddress = call.Text(info);
    const cell button1Address = call.Text(button1);
    const cell button2Address = call.Text(button2);
    return call.Invoke(playerid, dialogid, style, caption, infoAddress, button1Address,
                       button2Address);
}

cell SetPlayerPos(int playerid, float x, float y, float z) {
    return Plain(NativeId::SetPlayerPos, playerid, x, y, z);
}

cell GetPlayerPos(int playerid, float& x, float& y, float& z) {
    NativeCall call(NativeId::GetPlayerPos);
    cell* px = nullptr;
    cell* py = nullptr;
    cell* pz = nullptr;
    const cell ax = call.Cells(1, &px);
    const cell ay = call.Cells(1, &py);
    const cell az = call.Cells(1, &pz);
    // After a failed allotment there may be no cells behind the pointers, so they must not be read
    // below.
    if (!call.ready()) return 0;
    const cell result = call.Invoke(playerid, ax, ay, az);
    // Copied whatever the native returned: once a call is made, x, y and z are overwritten even
    // when the result is 0.
    x = CellValue(px);
    y = CellValue(py);
    z = CellValue(pz);
    return result;
}

cell SetPlayerInterior(int playerid, int interior) {
    return Plain(NativeId::SetPlayerInterior, playerid, interior);
}
cell GetPlayerInterior(int playerid) { return Plain(NativeId::GetPlayerInterior, playerid); }

// The temporary reader lives to the end of the full expression, so the name is in the caller's
// buffer before the heap is released.
cell GetPlayerName(int playerid, char* name) { return PlayerNameReader().Read(playerid, name); }

// The cells belong to call_ and stay allotted until the reader is destroyed. The script heap works
// as a stack, so calls begun while a reader lives should end before it does.
PlayerNameReader::PlayerNameReader() : call_(NativeId::GetPlayerName) {
    address_ = call_.Cells(kPlayerNameSize, &cells_);
}

cell PlayerNameReader::Read(int playerid, char* name) {
    name[0] = '\0';
    const cell result = Call(playerid);
    // ready() tells that the cells exist, not that the native succeeded: after a 0 result they are
    // still read, and give an empty name if the native wrote nothing.
    if (call_.ready()) host::ReadScriptText(cells_, name, kPlayerNameSize);
    return result;
}

std::size_t PlayerNameReader::NameInto(int playerid, char* name) {
    name[0] = '\0';
    // The native's result is dropped; a player without a name shows as length 0.
    Call(playerid);
    if (!call_.ready()) return 0;
    return host::DecodeScriptText(cells_, name, kPlayerNameSize);
}

cell PlayerNameReader::Call(int playerid) {
    if (!call_.ready()) return 0;
    // Ends the previous player's text. Without this, a native that writes nothing for this id
    // would leave the last name to be read again as this player's.
    cells_[0] = 0;
    return call_.Invoke(playerid, address_, kPlayerNameSize);
}

cell GetPlayerVehicleID(int playerid) { return Plain(NativeId::GetPlayerVehicleID, playerid); }

cell PlayerPlaySound(int playerid, int soundid, float x, float y, float z) {
    return Plain(NativeId::PlayerPlaySound, playerid, soundid, x, y, z);
}

// The first two arguments go by value and the other seven as float bits, in the order the native
// reads them.
cell SetPlayerRaceCheckpoint(int playerid, int type, float x, float y, float z, float nextX,
                             float nextY, float nextZ, float size) {
    return Plain(NativeId::SetPlayerRaceCheckpoint, playerid, type, x, y, z, nextX, nextY, nextZ,
                 size);
}
cell DisablePlayerRaceCheckpoint(int playerid) {
    return Plain(NativeId::DisablePlayerRaceCheckpoint, playerid);
}
cell IsPlayerInRaceCheckpoint(int playerid) {
    return Plain(NativeId::IsPlayerInRaceCheckpoint, playerid);
}
cell IsPlayerConnected(int playerid) { return Plain(NativeId::IsPlayerConnected, playerid); }
cell IsPlayerInAnyVehicle(int playerid) { return Plain(NativeId::IsPlayerInAnyVehicle, playerid); }

cell SetVehiclePos(int vehicleid, float x, float y, float z) {
    return Plain(NativeId::SetVehiclePos, vehicleid, x, y, z);
}
cell LinkVehicleToInterior(int vehicleid, int interior) {
    return Plain(NativeId::LinkVehicleToInterior, vehicleid, interior);
}

cell GetVehicleHealth(int vehicleid, float& health) {
    NativeCall call(NativeId::GetVehicleHealth);
    cell* phys = nullptr;
    const cell address = call.Cells(1, &phys);
    // Returning here keeps the caller's health value; past this point it is replaced even when the
    // native returns 0.
    if (!call.ready()) return 0;
    const cell result = call.Invoke(vehicleid, address);
    health = CellValue(phys);
    return result;
}

cell GetVehicleModel(int vehicleid) { return Plain(NativeId::GetVehicleModel, vehicleid); }

cell CreatePlayerObject(int playerid, int modelid, float x, float y, float z, float rx, float ry,
                        float rz, float drawDistance) {
    return Plain(NativeId::CreatePlayerObject, playerid, modelid, x, y, z, rx, ry, rz,
                 drawDistance);
}
cell SetPlayerObjectPos(int playerid, int objectid, float x, float y, float z) {
    return Plain(NativeId::SetPlayerObjectPos, playerid, objectid, x, y, z);
}
cell SetPlayerObjectRot(int playerid, int objectid, float rx, float ry, float rz) {
    return Plain(NativeId::SetPlayerObjectRot, playerid, objectid, rx, ry, rz);
}
cell DestroyPlayerObject(int playerid, int objectid) {
    return Plain(NativeId::DestroyPlayerObject, playerid, objectid);
}
cell EditPlayerObject(int playerid, int objectid) {
    return Plain(NativeId::EditPlayerObject, playerid, objectid);
}

// A result of 0 can mean a stored 0, a variable that is not set, or that no call was made.
cell GetPVarInt(int playerid, const char* name) {
    NativeCall call(NativeId::GetPVarInt);
    const cell address = call.Text(name);
    return call.Invoke(playerid, address);
}

cell SetPVarInt(int playerid, const char* name, int value) {
    NativeCall call(NativeId::SetPVarInt);
    const cell address = call.Text(name);
    return call.Invoke(playerid, address, value);
}

std::string PlayerName(int playerid) {
    // Needs no initial value: the reader writes a zero to its first byte before anything can fail.
    char name[kPlayerNameSize];
    GetPlayerName(playerid, name);
    return name;
}

void PlaySoundAtPlayer(int playerid, int soundid) {
    // GetPlayerPos leaves these alone when it makes no call, so the sound is then requested at 0,
    // 0, 0 instead of at indeterminate coordinates.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    GetPlayerPos(playerid, x, y, z);
    PlayerPlaySound(playerid, soundid, x, y, z);
}

}  // namespace kerbo::natives
