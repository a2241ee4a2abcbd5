// The mechanism behind the native proxies: the once-only lookup of a native
// in the interface script, and one call's argument block and script-heap
// allotments.
#pragma once

#include <cstring>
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

// The native's function: looked up at the first call, then kept (available
// or not) for the life of the module.
abi::NativeFunction ResolveNative(NativeId id);
void ResetNativeCache();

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
// native is unavailable, there is no interface script or an allotment
// failed, the call is not ready and Invoke returns 0 without calling.
class NativeCall {
public:
    explicit NativeCall(NativeId id);
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;
    ~NativeCall();

    bool ready() const { return function_ != nullptr && amx_ != nullptr && !failed_; }

    // Allots strlen + 1 cells (or `cells` when given) and copies the text
    // unpacked; returns its script address (0 after a failure).
    abi::cell Text(const char* text, int cells = 0);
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
    abi::NativeFunction function_;
    abi::Amx* amx_;
    abi::cell allotments_[kMaxAllotments] = {};
    int allotmentCount_ = 0;
    bool failed_ = false;
};

}  // namespace kerbo::host
