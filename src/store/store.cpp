#include "store/store.h"

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "host/log.h"
#include "host/natives.h"
#include "store/ini/ini_store.h"

namespace kerbo::store {
namespace {

// The store in use; set by the wiring at Load, put back by the module reset
// (plugin/module_reset.cpp).
Store* activeStore = nullptr;

constexpr const char* kFirstUseMessage =
    "{00EEEE} [赛车系统] 您是第一次使用赛车系统, 请登陆后输入 /r view 来修改个人描述.";

}  // namespace

Store& ActiveStore() { return activeStore != nullptr ? *activeStore : TheIniStore(); }

void UseStore(Store* store) { activeStore = store; }

bool LoadProfile(int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    return LoadProfileNamed(playerid, natives::PlayerName(playerid));
}

void LoadProfilesOfConnectedPlayers() {
    for (int playerid = 0; playerid < data::kPlayerSlotCount; ++playerid) {
        data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
        if (slot.profileLoaded || natives::IsPlayerConnected(playerid) == 0) continue;
        data::ResetProfileGroup(slot);
        LoadProfile(playerid);
    }
}

bool SaveProfile(int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    return SaveProfileNamed(playerid, natives::PlayerName(playerid));
}

bool LoadProfileNamed(int playerid, std::string_view playerName) {
    return ActiveStore().LoadProfile(playerid, playerName);
}

bool SaveProfileNamed(int playerid, std::string_view playerName) {
    return ActiveStore().SaveProfile(playerid, playerName);
}

void SendFirstUseMessage(int playerid) { natives::SendClientMessage(playerid, kFirstUseMessage); }

void LogRefusedProfileName(int playerid) {
    host::Log(
        "    > Kerbo: The name of player %d can't be a file name, the profile won't be loaded or "
        "saved.",
        playerid);
}

void RecordFinish(const FinishRecord& finish) { ActiveStore().RecordFinish(finish); }

void ReloadTracks() { ActiveStore().ReloadTracks(); }

bool LoadTrackByName(std::string_view name) { return ActiveStore().ReloadTrack(name); }

bool SaveTrack(std::string_view name, TrackChange change) {
    const data::Track* track = data::TrackAt(data::FindTrack(name));
    if (track == nullptr) return false;
    return ActiveStore().SaveTrack(*track, change);
}

bool MoveTrack(std::string_view from, std::string_view to) {
    return ActiveStore().MoveTrack(from, to);
}

bool DeleteTrack(std::string_view name) {
    if (data::FindTrack(name) == -1) return false;
    return ActiveStore().DeleteTrack(name);
}

}  // namespace kerbo::store
