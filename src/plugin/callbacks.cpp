/*
 * Receives the server's callbacks as AMX native calls from the interface script and passes those
 * the plugin acts on to the dispatch functions. The kCallbacks table ties a native's name to its
 * function and argument letters; the registration table is built from it at compile time and
 * handed out by CallbackNatives. A handler that reads parameters checks their count first, then
 * the player id where it uses one, and copies script text into a local buffer before dispatching.
 * Some dispatches run under RunGuarded, so that a fault inside them comes back here as a result.
 * No state is kept between calls.
 */
#include "plugin/callbacks.h"

#include <array>
#include <cstring>

#include "commands/player_text.h"
#include "host/amx_calls.h"
#include "host/fault_guard.h"
#include "host/invoker.h"
#include "plugin/dispatch.h"

namespace kerbo::plugin {

using host::amx_GetAddr;
using host::CellFloat;
using host::kCommandTextGuard;
using host::kDialogResponseGuard;
using host::kDisconnectGuard;
using host::kRaceCheckpointGuard;
using host::ReadScriptText;
using host::RunGuarded;
namespace {

using abi::Amx;
using abi::cell;

// Buffer sizes include the terminating zero, so 1024 leaves room for 1023 bytes of text.
constexpr std::size_t kTextBufferSize = 1024;
constexpr std::size_t kAddressBufferSize = 16;
constexpr std::size_t kPasswordBufferSize = 64;

// The script passed at least `count` arguments.
bool HasArguments(const cell* params, int count) {
    // params[0] holds the size of the arguments in bytes, not their number: with 4-byte cells, two
    // arguments need at least 8. This has to pass before params[count] is read.
    return params[0] >= static_cast<cell>(count * sizeof(cell));
}

bool IsPlayerId(cell id) { return id >= 0 && id < kMaxPlayers; }

// The size is deduced from the array itself, so it cannot disagree with the buffer; a plain
// pointer would not compile here.
template <std::size_t Size>
void ReadText(Amx* amx, cell address, char (&buffer)[Size]) {
    ReadTextArgument(amx, address, buffer, Size);
}

// Stands in for callbacks that need no work here but still have an entry in the table. It reads no
// parameters, so it fits any argument list.
cell ReturnsOne(Amx*, const cell*) { return 1; }

cell n_OnPlayerConnect(Amx*, const cell* params) {
    if (HasArguments(params, 1) && IsPlayerId(params[1])) DispatchPlayerConnect(params[1]);
    return 1;
}

cell n_OnPlayerDisconnect(Amx*, const cell* params) {
    if (!HasArguments(params, 1) || !IsPlayerId(params[1])) return 1;
    const int playerid = params[1];
    // Taken before the dispatch, which changes the player's state as it goes; the clean-up after a
    // fault needs what held at the start.
    const DisconnectStart start = NoteDisconnectStart(playerid);
    bool completed = false;
    RunGuarded(kDisconnectGuard, playerid, [playerid, &completed] {
        DispatchPlayerDisconnect(playerid);
        // Set as the last step, so it stays false if a fault cuts the dispatch short at any point.
        // The flag, not RunGuarded's result, decides whether the clean-up runs.
        completed = true;
        return 1;
    });
    // A fault left the player half gone: the rest of a clean disconnect still
    // runs, so that no event keeps, or is led by, a player who left.
    if (!completed) {
        RunGuarded(kDisconnectGuard, playerid, [playerid, &start] {
            FinishDisconnectAfterFault(playerid, start);
            return 1;
        });
    }
    return 1;
}

cell n_OnPlayerDeath(Amx*, const cell* params) {
    if (HasArguments(params, 1) && IsPlayerId(params[1])) DispatchPlayerDeath(params[1]);
    return 1;
}

cell n_OnPlayerText(Amx* amx, const cell* params) {
    if (!HasArguments(params, 2)) return 1;
    char text[kTextBufferSize];
    ReadText(amx, params[2], text);
    return 1;
}

cell n_OnPlayerCommandText(Amx* amx, const cell* params) {
    // 0 is the server's answer for a command nobody handled, so a malformed call is not swallowed
    // as a known command.
    if (!HasArguments(params, 2) || !IsPlayerId(params[1])) return 0;
    const int playerid = params[1];
    char text[kTextBufferSize];
    ReadText(amx, params[2], text);
    return RunGuarded(kCommandTextGuard, playerid,
                      [playerid, &text] { return DispatchPlayerCommandText(playerid, text); });
}

cell n_OnPlayerEnterRaceCheckpoint(Amx*, const cell* params) {
    if (!HasArguments(params, 1) || !IsPlayerId(params[1])) return 1;
    const int playerid = params[1];
    return RunGuarded(kRaceCheckpointGuard, playerid, [playerid] {
        DispatchPlayerEnterRaceCheckpoint(playerid);
        return 1;
    });
}

cell n_OnRconCommand(Amx* amx, const cell* params) {
    // The command text is the first argument: this callback carries no player id to check.
    if (!HasArguments(params, 1)) return 0;
    char command[kTextBufferSize];
    ReadText(amx, params[1], command);
    return DispatchRconCommand(command);
}

cell n_OnRconLoginAttempt(Amx* amx, const cell* params) {
    if (!HasArguments(params, 2)) return 1;
    char address[kAddressBufferSize];
    char password[kPasswordBufferSize];
    ReadText(amx, params[1], address);
    ReadText(amx, params[2], password);
    return 1;
}

cell n_OnDialogResponse(Amx* amx, const cell* params) {
    // The text comes last, in params[5], so all five arguments must be there before any is read.
    if (!HasArguments(params, 5) || !IsPlayerId(params[1])) return 0;
    const int playerid = params[1];
    const int dialogid = params[2];
    const int response = params[3];
    const int listitem = params[4];
    char input[kTextBufferSize];
    ReadText(amx, params[5], input);
    return RunGuarded(kDialogResponseGuard, playerid, [&] {
        return DispatchDialogResponse(playerid, dialogid, response, listitem, input);
    });
}

cell n_OnPlayerClickPlayer(Amx*, const cell* params) {
    if (HasArguments(params, 3) && IsPlayerId(params[1])) {
        DispatchPlayerClickPlayer(params[1], params[2], params[3]);
    }
    return 1;
}

cell n_OnPlayerEditObject(Amx*, const cell* params) {
    if (!HasArguments(params, 10) || !IsPlayerId(params[1])) return 0;
    ObjectEditResult edit{};
    edit.playerid = params[1];
    // Any cell other than 0 counts as true.
    edit.playerObject = params[2] != 0;
    // params[3], the object's id, is not carried into the result; the response follows it in
    // params[4].
    edit.response = params[4];
    // As the server sent them: the object editor takes a result that is not
    // all finite for a cancelled edit, so none of it is kept.
    edit.x = CellFloat(params[5]);
    edit.y = CellFloat(params[6]);
    edit.z = CellFloat(params[7]);
    edit.rx = CellFloat(params[8]);
    edit.ry = CellFloat(params[9]);
    edit.rz = CellFloat(params[10]);
    return DispatchPlayerEditObject(edit);
}

// Each callback native with the arguments the interface script passes it:
// those of the server callback of the same name.
struct CallbackNative {
    abi::NativeInfo native;
    const char* arguments;
};

// A letter stands for one argument: i for an integer, f for a float, s for a string. "iiiis" thus
// matches params[1] to params[5] of the dialog handler. A handler may require fewer than are
// listed, as the disconnect one does. Keep kCallbackNativeCount equal to the number of rows: too
// many do not compile, while too few leave null entries that end the registration table early.
constexpr CallbackNative kCallbacks[kCallbackNativeCount] = {
    {{"n_OnFilterScriptInit", ReturnsOne}, ""},
    {{"n_OnFilterScriptExit", ReturnsOne}, ""},
    {{"n_OnGameModeInit", ReturnsOne}, ""},
    {{"n_OnGameModeExit", ReturnsOne}, ""},
    {{"n_OnPlayerConnect", n_OnPlayerConnect}, "i"},
    {{"n_OnPlayerDisconnect", n_OnPlayerDisconnect}, "ii"},
    {{"n_OnPlayerRequestClass", ReturnsOne}, "ii"},
    {{"n_OnPlayerRequestSpawn", ReturnsOne}, "i"},
    {{"n_OnPlayerSpawn", ReturnsOne}, "i"},
    {{"n_OnPlayerDeath", n_OnPlayerDeath}, "iii"},
    {{"n_OnVehicleSpawn", ReturnsOne}, "i"},
    {{"n_OnVehicleDeath", ReturnsOne}, "ii"},
    {{"n_OnPlayerText", n_OnPlayerText}, "is"},
    {{"n_OnPlayerCommandText", n_OnPlayerCommandText}, "is"},
    {{"n_OnPlayerEnterVehicle", ReturnsOne}, "iii"},
    {{"n_OnPlayerExitVehicle", ReturnsOne}, "ii"},
    {{"n_OnPlayerStateChange", ReturnsOne}, "iii"},
    {{"n_OnPlayerEnterCheckpoint", ReturnsOne}, "i"},
    {{"n_OnPlayerLeaveCheckpoint", ReturnsOne}, "i"},
    {{"n_OnPlayerEnterRaceCheckpoint", n_OnPlayerEnterRaceCheckpoint}, "i"},
    {{"n_OnPlayerLeaveRaceCheckpoint", ReturnsOne}, "i"},
    {{"n_OnRconCommand", n_OnRconCommand}, "s"},
    {{"n_OnObjectMoved", ReturnsOne}, "i"},
    {{"n_OnPlayerObjectMoved", ReturnsOne}, "ii"},
    {{"n_OnPlayerPickUpPickup", ReturnsOne}, "ii"},
    {{"n_OnVehicleMod", ReturnsOne}, "iii"},
    {{"n_OnVehiclePaintjob", ReturnsOne}, "iii"},
    {{"n_OnVehicleRespray", ReturnsOne}, "iiii"},
    {{"n_OnPlayerSelectedMenuRow", ReturnsOne}, "ii"},
    {{"n_OnPlayerExitedMenu", ReturnsOne}, "i"},
    {{"n_OnPlayerInteriorChange", ReturnsOne}, "iii"},
    {{"n_OnPlayerKeyStateChange", ReturnsOne}, "iii"},
    {{"n_OnRconLoginAttempt", n_OnRconLoginAttempt}, "ssi"},
    {{"n_OnPlayerUpdate", ReturnsOne}, "i"},
    {{"n_OnPlayerStreamIn", ReturnsOne}, "ii"},
    {{"n_OnPlayerStreamOut", ReturnsOne}, "ii"},
    {{"n_OnVehicleStreamIn", ReturnsOne}, "ii"},
    {{"n_OnVehicleStreamOut", ReturnsOne}, "ii"},
    {{"n_OnDialogResponse", n_OnDialogResponse}, "iiiis"},
    {{"n_OnPlayerClickPlayer", n_OnPlayerClickPlayer}, "iii"},
    {{"n_OnPlayerEditObject", n_OnPlayerEditObject}, "iiiiffffff"},
};

// The registration table: the natives of kCallbacks and the empty entry.
constexpr std::array<abi::NativeInfo, kCallbackNativeCount + 1> RegistrationTable() {
    std::array<abi::NativeInfo, kCallbackNativeCount + 1> table{};
    // The order is kept, so index i means the same callback here and in CallbackNativeArguments.
    for (int i = 0; i < kCallbackNativeCount; ++i) table[i] = kCallbacks[i].native;
    // The null name marks the end for a registration that is given no count.
    table[kCallbackNativeCount] = {nullptr, nullptr};
    return table;
}

// Has static storage, so the pointer CallbackNatives returns stays valid as long as the module is
// loaded.
constexpr std::array<abi::NativeInfo, kCallbackNativeCount + 1> kCallbackNatives =
    RegistrationTable();

}  // namespace

void ReadTextArgument(Amx* amx, cell address, char* buffer, std::size_t size) {
    // Emptied first, so that an address that cannot be resolved leaves an empty string. `size`
    // must be at least 1, here and for the write to the last byte below.
    buffer[0] = '\0';
    cell* phys = nullptr;
    if (amx_GetAddr(amx, address, &phys) != abi::kAmxErrNone || phys == nullptr) return;
    ReadScriptText(phys, buffer, size);
    buffer[size - 1] = '\0';
    // A text longer than the buffer must not end in half a character.
    const std::size_t length = std::strlen(buffer);
    // Only a full buffer can have cut the text: with a size of 64 that is a length of 63. A
    // shorter text ended by itself and is left alone.
    if (length == size - 1) buffer[commands::DropSplitCharacter({buffer, length}).size()] = '\0';
}

const abi::NativeInfo* CallbackNatives() { return kCallbackNatives.data(); }

const char* CallbackNativeArguments(int index) {
    // The closing empty entry, at index kCallbackNativeCount, has no arguments either and gives
    // nullptr.
    if (index < 0 || index >= kCallbackNativeCount) return nullptr;
    return kCallbacks[index].arguments;
}

}  // namespace kerbo::plugin
