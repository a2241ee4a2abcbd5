#include "host/invoker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "host/amx_calls.h"
#include "host/log.h"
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

// The lookups and reports of this module: forgotten by the module reset
// (plugin/module_reset.cpp), with the interface script they were made in.
struct CacheEntry {
    abi::NativeFunction function = nullptr;
    bool lookedUp = false;
};
CacheEntry cache[kNativeCount];

// (native, cells) of the allotments already reported as not fitting.
std::set<std::pair<int, int>> reportedShortfalls;

// The native table runs from `natives` to `libraries`, one entry of
// `defsize` bytes each: the function's address, then the offset of its name.
abi::NativeFunction LookUp(const char* name) {
    const abi::Amx* amx = InterfaceScript;
    if (amx == nullptr || amx->base == nullptr) return nullptr;
    abi::AmxHeader header;
    std::memcpy(&header, amx->base, sizeof header);
    if (header.defsize < static_cast<int>(sizeof(abi::AmxFuncStub))) return nullptr;
    const int count = (header.libraries - header.natives) / header.defsize;
    for (int i = 0; i < count; ++i) {
        abi::AmxFuncStub stub;
        std::memcpy(&stub, amx->base + header.natives + i * header.defsize, sizeof stub);
        if (std::strcmp(reinterpret_cast<const char*>(amx->base + stub.nameofs), name) == 0) {
            return reinterpret_cast<abi::NativeFunction>(stub.address);
        }
    }
    return nullptr;
}

// Room for `count` more cells between the script's heap top and its stack.
bool Fits(const abi::Amx* amx, int count) {
    const std::int64_t room = static_cast<std::int64_t>(amx->stk) - amx->hea;
    constexpr auto kCellBytes = static_cast<std::int64_t>(sizeof(abi::cell));
    return count >= 0 && static_cast<std::int64_t>(count) * kCellBytes <= room;
}

void ReportShortfall(NativeId id, int count, const abi::Amx* amx) {
    if (!reportedShortfalls.emplace(static_cast<int>(id), count).second) return;
    const std::int64_t room = static_cast<std::int64_t>(amx->stk) - amx->hea;
    Log("    > Kerbo: The interface script's heap is too small: %s needs %d cells, %d are "
        "free; not called.",
        NativeName(id), count,
        static_cast<int>(room > 0 ? room / static_cast<std::int64_t>(sizeof(abi::cell)) : 0));
}

// Each byte to a cell of its unsigned value. A dialog's text is thousands of
// bytes: blocks of a fixed size, staged in a local copy (the cells could
// alias the text), let the compiler widen a block in a few vector moves.
void WidenBytes(const char* text, std::size_t count, abi::cell* cells) {
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        unsigned char block[kBlock];
        std::memcpy(block, text + i, kBlock);
        for (std::size_t j = 0; j < kBlock; ++j) cells[i + j] = block[j];
    }
    for (; i < count; ++i) cells[i] = static_cast<unsigned char>(text[i]);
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
    reportedShortfalls.clear();
}

void ReadScriptText(const abi::cell* source, char* dest, std::size_t size) {
    if (size == 0) return;
    if (static_cast<abi::ucell>(source[0]) < abi::kSignExtendedByteMin) {
        amx_GetString(dest, source, 0, size);
        return;
    }
    DecodeScriptText(source, dest, size);
}

std::size_t DecodeScriptText(const abi::cell* source, char* dest, std::size_t size) {
    if (size == 0) return 0;
    const auto first = static_cast<abi::ucell>(source[0]);
    std::size_t i = 0;
    if (first > abi::kUnpackedMax && first < abi::kSignExtendedByteMin) {
        // Packed: four bytes a cell, the first in the cell's top byte.
        constexpr std::size_t kBytesPerCell = sizeof(abi::cell);
        for (; i + 1 < size; ++i) {
            const auto word = static_cast<abi::ucell>(source[i / kBytesPerCell]);
            const auto byte =
                static_cast<char>(word >> (8 * (kBytesPerCell - 1 - i % kBytesPerCell)));
            if (byte == '\0') break;
            dest[i] = byte;
        }
    } else {
        for (; i + 1 < size && source[i] != 0; ++i) {
            dest[i] = static_cast<char>(static_cast<abi::ucell>(source[i]) & 0xFFu);
        }
    }
    dest[i] = '\0';
    return i;
}

NativeCall::NativeCall(NativeId id)
    : id_(id), function_(ResolveNative(id)), amx_(InterfaceScript) {}

NativeCall::~NativeCall() {
    while (allotmentCount_ > 0) amx_Release(amx_, allotments_[--allotmentCount_]);
}

abi::cell NativeCall::Cells(int count, abi::cell** phys) {
    *phys = nullptr;
    if (!ready() || allotmentCount_ == kMaxAllotments) {
        failed_ = true;
        return 0;
    }
    if (!Fits(amx_, count)) {
        ReportShortfall(id_, count, amx_);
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
    return Text(std::string_view(text), cells);
}

abi::cell NativeCall::Text(std::string_view text, int cells) {
    const std::size_t length = text.size();
    const int size = cells > 0 ? cells : static_cast<int>(length + 1);
    abi::cell* phys = nullptr;
    const abi::cell address = Cells(size, &phys);
    if (phys == nullptr) return 0;
    // Not amx_SetString: it copies through a signed char, and a first cell
    // of 0xFFFFFFxx reads as a packed text to the server's natives.
    const std::size_t count = std::min(length, static_cast<std::size_t>(size - 1));
    WidenBytes(text.data(), count, phys);
    phys[count] = 0;
    return address;
}

}  // namespace kerbo::host
