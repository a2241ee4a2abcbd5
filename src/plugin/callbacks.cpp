/*
 * Turns the calls of the interface script into calls of the plugin's own subsystems. A table pairs
 * native names with functions, and events the plugin does no work for share one that returns 1.
 * The working natives check the argument count first and then, where they use a player id, its
 * range; they copy text into buffers on the stack and pass plain values to the Dispatch functions
 * of dispatch.h. Disconnects, commands, race checkpoints and dialog answers run under RunGuarded
 * with a guard of their own, while the other dispatches are called directly.
 */
#include "plugin/callbacks.h"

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

// The sizes include the closing zero, so 1024 keeps at most 1023 bytes of text, and 16 just holds
// the longest dotted IPv4 address, which has 15 characters.
constexpr std::size_t kTextBufferSize = 1024;
constexpr std::size_t kAddressBufferSize = 16;
constexpr std::size_t kPasswordBufferSize = 64;

// The script passed at least `count` arguments.
bool HasArguments(const cell* params, int count) {
    // The first cell holds the size of the arguments in bytes, not their number: with four-byte
    // cells, two arguments need a value of at least 8. The arguments themselves start at
    // params[1], and none may be read before this check has passed.
    return params[0] >= static_cast<cell>(count * sizeof(cell));
}

// Accepts 0 to 499; the dispatched functions take the id as given, so a caller must have tested it
// here first.
bool IsPlayerId(cell id) { return id >= 0 && id < kMaxPlayers; }

// Taking the array by reference lets the compiler supply its size, so the limit can't drift from
// the buffer declared at the call.
template <std::size_t Size>
void ReadText(Amx* amx, cell address, char (&buffer)[Size]) {
    ReadTextArgument(amx, address, buffer, Size);
}

cell ReturnsOne(Amx*, const cell*) { return 1; }

cell n_OnPlayerConnect(Amx*, const cell* params) {
    if (HasArguments(params, 1) && IsPlayerId(params[1])) DispatchPlayerConnect(params[1]);
    return 1;
}

cell n_OnPlayerDisconnect(Amx*, const cell* params) {
    if (!HasArguments(params, 1) || !IsPlayerId(params[1])) return 1;
    const int playerid = params[1];
    // Noted before any work, because the dispatch below takes the player out of the event, and
    // afterwards it could no longer be told which event that was or whether the leave cancels it.
    const DisconnectStart start = NoteDisconnectStart(playerid);
    bool completed = false;
    RunGuarded(kDisconnectGuard, playerid, [playerid, &completed] {
        DispatchPlayerDisconnect(playerid);
        // Set as the last step, so it stays false whenever the dispatch did not return normally.
        // The flag is used rather than the result of RunGuarded, which then needs no special value
        // for a fault.
        completed = true;
        return 1;
    });
    // A fault left the player half gone: the rest of a clean disconnect still
    // runs, so that no event keeps, or is led by, a player who left.
    if (!completed) {
        // The repair works on state that a fault left half changed, so it runs under the guard as
        // well.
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
    // A call that can't be decoded is answered with 0, not the 1 most natives here give, so it
    // isn't reported as a handled command.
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
    if (!HasArguments(params, 1)) return 0;
    char command[kTextBufferSize];
    ReadText(amx, params[1], command);
    // The result goes back to the script unchanged: 0 leaves the command to other handlers.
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
    if (!HasArguments(params, 5) || !IsPlayerId(params[1])) return 0;
    const int playerid = params[1];
    const int dialogid = params[2];
    const int response = params[3];
    const int listitem = params[4];
    char input[kTextBufferSize];
    ReadText(amx, params[5], input);
    // Capturing by reference is enough, since the result is returned from this same call and the
    // locals, the text buffer among them, outlive it.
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
    // The third argument is not passed on; the fourth is the response, and the six after it are
    // floats carried in cells, which CellFloat turns back into numbers.
    edit.playerid = params[1];
    edit.playerObject = params[2] != 0;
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

// The extra element is the empty entry that ends the table. The size is fixed, so an entry too
// many fails to compile, while one too few leaves a second empty entry at the end; a new native
// needs kCallbackNativeCount raised with it.
const abi::NativeInfo kCallbackNatives[kCallbackNativeCount + 1] = {
    {"n_OnFilterScriptInit", ReturnsOne},
    {"n_OnFilterScriptExit", ReturnsOne},
    {"n_OnGameModeInit", ReturnsOne},
    {"n_OnGameModeExit", ReturnsOne},
    {"n_OnPlayerConnect", n_OnPlayerConnect},
    {"n_OnPlayerDisconnect", n_OnPlayerDisconnect},
    {"n_OnPlayerRequestClass", ReturnsOne},
    {"n_OnPlayerRequestSpawn", ReturnsOne},
    {"n_OnPlayerSpawn", ReturnsOne},
    {"n_OnPlayerDeath", n_OnPlayerDeath},
    {"n_OnVehicleSpawn", ReturnsOne},
    {"n_OnVehicleDeath", ReturnsOne},
    {"n_OnPlayerText", n_OnPlayerText},
    {"n_OnPlayerCommandText", n_OnPlayerCommandText},
    {"n_OnPlayerEnterVehicle", ReturnsOne},
    {"n_OnPlayerExitVehicle", ReturnsOne},
    {"n_OnPlayerStateChange", ReturnsOne},
    {"n_OnPlayerEnterCheckpoint", ReturnsOne},
    {"n_OnPlayerLeaveCheckpoint", ReturnsOne},
    {"n_OnPlayerEnterRaceCheckpoint", n_OnPlayerEnterRaceCheckpoint},
    {"n_OnPlayerLeaveRaceCheckpoint", ReturnsOne},
    {"n_OnRconCommand", n_OnRconCommand},
    {"n_OnObjectMoved", ReturnsOne},
    {"n_OnPlayerObjectMoved", ReturnsOne},
    {"n_OnPlayerPickUpPickup", ReturnsOne},
    {"n_OnVehicleMod", ReturnsOne},
    {"n_OnVehiclePaintjob", ReturnsOne},
    {"n_OnVehicleRespray", ReturnsOne},
    {"n_OnPlayerSelectedMenuRow", ReturnsOne},
    {"n_OnPlayerExitedMenu", ReturnsOne},
    {"n_OnPlayerInteriorChange", ReturnsOne},
    {"n_OnPlayerKeyStateChange", ReturnsOne},
    {"n_OnRconLoginAttempt", n_OnRconLoginAttempt},
    {"n_OnPlayerUpdate", ReturnsOne},
    {"n_OnPlayerStreamIn", ReturnsOne},
    {"n_OnPlayerStreamOut", ReturnsOne},
    {"n_OnVehicleStreamIn", ReturnsOne},
    {"n_OnVehicleStreamOut", ReturnsOne},
    {"n_OnDialogResponse", n_OnDialogResponse},
    {"n_OnPlayerClickPlayer", n_OnPlayerClickPlayer},
    {"n_OnPlayerEditObject", n_OnPlayerEditObject},
    {nullptr, nullptr},
};

}  // namespace

// `size` must be at least 1, as the first and the last byte are written in any case. The buffer is
// emptied before the address is resolved, so a bad address leaves an empty text and not what was
// on the stack.
void ReadTextArgument(Amx* amx, cell address, char* buffer, std::size_t size) {
    buffer[0] = '\0';
    cell* phys = nullptr;
    if (amx_GetAddr(amx, address, &phys) != abi::kAmxErrNone || phys == nullptr) return;
    ReadScriptText(phys, buffer, size);
    buffer[size - 1] = '\0';
    // A text longer than the buffer must not end in half a character.
    const std::size_t length = std::strlen(buffer);
    // Only a full buffer can have been cut: with a size of 16 that is a length of 15. A shorter
    // text ended by itself and is left alone.
    if (length == size - 1) buffer[commands::DropSplitCharacter({buffer, length}).size()] = '\0';
}

const abi::NativeInfo* CallbackNatives() { return kCallbackNatives; }

}  // namespace kerbo::plugin
