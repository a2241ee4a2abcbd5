// The mechanism behind the native proxies: the once-only lookup of a native
// in the interface script, and one call's argument block and script-heap
// allotments.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "abi/amx.h"

namespace kerbo::host {

enum class NativeId : int {
    SendClientMessage,
    SendClientMessageToAll,
    GameTextForPlayer,
    Kick,
    TextDrawCreate,
    TextDrawDestroy,
    TextDrawLetterSize,
    TextDrawAlignment,
    TextDrawColor,
    TextDrawSetShadow,
    TextDrawSetOutline,
    TextDrawBackgroundColor,
    TextDrawFont,
    TextDrawSetProportional,
    TextDrawShowForPlayer,
    TextDrawHideForPlayer,
    TextDrawHideForAll,
    TextDrawSetString,
    ShowPlayerDialog,
    SetPlayerPos,
    GetPlayerPos,
    SetPlayerInterior,
    GetPlayerInterior,
    GetPlayerName,
    GetPlayerVehicleID,
    PlayerPlaySound,
    SetPlayerRaceCheckpoint,
    DisablePlayerRaceCheckpoint,
    IsPlayerInRaceCheckpoint,
    IsPlayerConnected,
    IsPlayerInAnyVehicle,
    SetVehiclePos,
    LinkVehicleToInterior,
    GetVehicleHealth,
    GetVehicleModel,
    CreatePlayerObject,
    SetPlayerObjectPos,
    SetPlayerObjectRot,
    DestroyPlayerObject,
    GetPVarInt,
    SetPVarInt,
    EditPlayerObject,
    Count
};

inline constexpr int kNativeCount = static_cast<int>(NativeId::Count);
const char* NativeName(NativeId id);

// The native's function: found by name in the interface script's native
// table at the first call, then kept (available or not) for the life of the
// module. The table is walked entry by entry: a compiler lays natives out in
// the order of first use, so a binary search (amx_FindNative) misses most.
abi::NativeFunction ResolveNative(NativeId id);
// Forgets every lookup and every heap report, as a freshly loaded module.
void ResetNativeCache();

// Copies a text the server wrote into script cells to `dest` (at most
// size - 1 bytes and a zero). The server copies through a signed `char`, so
// an unpacked text may start with a sign-extended byte (0xFFFFFF80 and up),
// which amx_GetString would take for a packed text: such a text is read here,
// each cell giving its low byte. Every other text goes to amx_GetString.
void ReadScriptText(const abi::cell* source, char* dest, std::size_t size);
// The same copy without amx_GetString: packed and unpacked texts decoded
// here as amx_GetString decodes them, for a list that reads a hundred names
// without a call through the function table for each. Returns the bytes
// before the zero.
std::size_t DecodeScriptText(const abi::cell* source, char* dest, std::size_t size);

inline abi::cell FloatCell(float value) {
    abi::cell bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float CellFloat(abi::cell bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One call of a native. Allotments on the interface script's heap are
// released in reverse order when the call goes out of scope. When the
// native is unavailable, there is no interface script, an allotment does not
// fit between the script's heap and stack, or an allotment failed, the call
// is not ready and Invoke returns 0 without calling. A script's amx_Allot may
// report success for a request larger than its free room (and write over the
// stack), so the room is checked before every allotment.
class NativeCall {
public:
    explicit NativeCall(NativeId id);
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;
    ~NativeCall();

    bool ready() const { return function_ != nullptr && amx_ != nullptr && !failed_; }

    // Allots strlen + 1 cells (or `cells` when given) and writes the text
    // unpacked, each cell holding a byte's unsigned value (0..255); returns
    // its script address (0 after a failure).
    abi::cell Text(const char* text, int cells = 0);
    // The same for a text whose length is known (no search for its end).
    abi::cell Text(std::string_view text, int cells = 0);
    // Allots `count` cells for a by-reference result; *phys points at them.
    abi::cell Cells(int count, abi::cell** phys);

    template <typename... Args>
    abi::cell Invoke(Args... args) {
        if (!ready()) return 0;
        const abi::cell block[] = {static_cast<abi::cell>(sizeof...(Args) * sizeof(abi::cell)),
                                   ToCell(args)...};
        return function_(amx_, block);
    }

private:
    static abi::cell ToCell(float value) { return FloatCell(value); }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    static abi::cell ToCell(T value) {
        return static_cast<abi::cell>(value);
    }

    static constexpr int kMaxAllotments = 4;
    NativeId id_;
    abi::NativeFunction function_;
    abi::Amx* amx_;
    abi::cell allotments_[kMaxAllotments] = {};
    int allotmentCount_ = 0;
    bool failed_ = false;
};

}  // namespace kerbo::host
