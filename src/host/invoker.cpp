#include "host/invoker.h"

#include <cstring>

#include "host/amx_calls.h"
#include "host/module_state.h"

namespace kerbo::host {
namespace {

constexpr const char* kNames[kNativeCount] = {
    "SendClientMessage",
    "SendClientMessageToAll",
    "GameTextForPlayer",
    "Kick",
    "TextDrawCreate",
    "TextDrawDestroy",
    "TextDrawLetterSize",
    "TextDrawAlignment",
    "TextDrawColor",
    "TextDrawSetShadow",
    "TextDrawSetOutline",
    "TextDrawBackgroundColor",
    "TextDrawFont",
    "TextDrawSetProportional",
    "TextDrawShowForPlayer",
    "TextDrawHideForPlayer",
    "TextDrawHideForAll",
    "TextDrawSetString",
    "ShowPlayerDialog",
    "SetPlayerPos",
    "GetPlayerPos",
    "SetPlayerInterior",
    "GetPlayerInterior",
    "GetPlayerName",
    "GetPlayerVehicleID",
    "PlayerPlaySound",
    "SetPlayerRaceCheckpoint",
    "DisablePlayerRaceCheckpoint",
    "IsPlayerInRaceCheckpoint",
    "IsPlayerConnected",
    "IsPlayerInAnyVehicle",
    "SetVehiclePos",
    "LinkVehicleToInterior",
    "GetVehicleHealth",
    "GetVehicleModel",
    "CreatePlayerObject",
    "SetPlayerObjectPos",
    "SetPlayerObjectRot",
    "DestroyPlayerObject",
    "GetPVarInt",
    "SetPVarInt",
    "EditPlayerObject",
};

struct CacheEntry {
    abi::NativeFunction function = nullptr;
    bool lookedUp = false;
};
CacheEntry cache[kNativeCount];

abi::NativeFunction LookUp(const char* name) {
    abi::Amx* amx = InterfaceScript;
    if (amx == nullptr) return nullptr;
    int index = abi::kNotFoundIndex;
    amx_FindNative(amx, name, &index);
    if (index == abi::kNotFoundIndex || index < 0) return nullptr;
    const auto* header = reinterpret_cast<const abi::AmxHeader*>(amx->base);
    const unsigned char* entry = amx->base + header->natives + index * header->defsize;
    std::uintptr_t address;
    std::memcpy(&address, entry, sizeof address);
    return reinterpret_cast<abi::NativeFunction>(address);
}

}  // namespace

const char* NativeName(NativeId id) { return kNames[static_cast<int>(id)]; }

abi::NativeFunction ResolveNative(NativeId id) {
    CacheEntry& entry = cache[static_cast<int>(id)];
    if (!entry.lookedUp) {
        entry.lookedUp = true;
        entry.function = LookUp(NativeName(id));
    }
    return entry.function;
}

void ResetNativeCache() {
    for (CacheEntry& entry : cache) entry = CacheEntry{};
}

NativeCall::NativeCall(NativeId id) : function_(ResolveNative(id)), amx_(InterfaceScript) {}

NativeCall::~NativeCall() {
    while (allotmentCount_ > 0) amx_Release(amx_, allotments_[--allotmentCount_]);
}

abi::cell NativeCall::Cells(int count, abi::cell** phys) {
    *phys = nullptr;
    if (!ready() || allotmentCount_ == kMaxAllotments) {
        failed_ = true;
        return 0;
    }
    abi::cell address = 0;
    abi::cell* pointer = nullptr;
    if (amx_Allot(amx_, count, &address, &pointer) != abi::kAmxErrNone || pointer == nullptr) {
        failed_ = true;
        return 0;
    }
    allotments_[allotmentCount_++] = address;
    *phys = pointer;
    return address;
}

abi::cell NativeCall::Text(const char* text, int cells) {
    const std::size_t length = std::strlen(text);
    const int size = cells > 0 ? cells : static_cast<int>(length + 1);
    abi::cell* phys = nullptr;
    const abi::cell address = Cells(size, &phys);
    if (phys == nullptr) return 0;
    amx_SetString(phys, text, 0, 0, static_cast<std::size_t>(size));
    return address;
}

}  // namespace kerbo::host
