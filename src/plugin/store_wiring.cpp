/*
 * Applies the events of a store to the player slots and the track catalogue, and asks the store to
 * load or save profiles. Once WireStoreSink has set the sink, events enter through Apply, which
 * picks the handler by type, while the Shown methods and SlotCareer let a store read the current
 * state. Tracks are matched by name, with the position looked up afresh for each event. A profile
 * request ends in ApplyProfile, whose profileLoaded flag keeps LoadProfilesOfConnectedPlayers from
 * asking again.
 */
#include "plugin/store_wiring.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "editor/save_outcome.h"
#include "host/natives.h"
#include "store/store.h"
#include "store/store_events.h"

namespace kerbo::plugin {
namespace {

// The code in braces colours the text, which tells a first-time player to log in and then type /r
// view to edit their personal description.
constexpr const char* kFirstUseMessage =
    "{00EEEE} [赛车系统] 您是第一次使用赛车系统, 请登陆后输入 /r view 来修改个人描述.";

// An id without a slot drops the event. An event without a career leaves the slot's values as they
// are but still marks the profile as loaded.
void ApplyProfile(store::ProfileArrived& arrived) {
    data::PlayerSlot* slot = data::SlotOfPlayer(arrived.playerid);
    if (slot == nullptr) return;
    if (arrived.career) {
        slot->version = arrived.career->version;
        data::PutCareer(*slot, *arrived.career);
    }
    if (arrived.firstUse) natives::SendClientMessage(arrived.playerid, kFirstUseMessage);
    slot->profileLoaded = true;
}

// A known name is replaced at its present position, because running events hold catalogue
// positions; an unknown name is appended.
void ApplyTrack(data::Track& track) {
    const int position = data::FindTrack(track.name);
    if (position == -1) {
        data::AppendTrack(track);
    } else {
        data::ReplaceTrack(position, track);
    }
}

void ApplyCatalogue(store::CatalogueReplaced& replaced) {
    // Done on the tracks read while the catalogue they replace still holds
    // what each track was before.
    store::RedoStoredMeanwhile(
        replaced.storedMeanwhile, replaced.tracks, [&replaced](const std::string& name) {
            return replaced.restore(name, data::TrackAt(data::FindTrack(name)));
        });
    // The new tracks are moved in only after the redo above has finished with them. The old ones
    // go to release when it is set, and are otherwise freed on return.
    std::vector<data::Track> before = data::ReplaceAllTracks(std::move(replaced.tracks));
    if (replaced.release) replaced.release(std::move(before));
}

class ModuleStoreSink final : public store::StoreSink {
public:
    void Apply(store::StoreEvent event) override {
        std::visit(
            [](auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, store::ProfileArrived>) {
                    ApplyProfile(e);
                } else if constexpr (std::is_same_v<E, store::TracksAppended>) {
                    // The first batch fills an empty catalogue in one move and later ones are
                    // appended, so batches of 3 and 2 tracks end as 5.
                    if (data::TrackCount() == 0) {
                        (void)data::ReplaceAllTracks(std::move(e.tracks));
                    } else {
                        for (const data::Track& track : e.tracks) data::AppendTrack(track);
                    }
                } else if constexpr (std::is_same_v<E, store::TrackArrived>) {
                    ApplyTrack(e.track);
                } else if constexpr (std::is_same_v<E, store::TrackLeft>) {
                    data::RemoveTrackAt(data::FindTrack(e.name));
                } else if constexpr (std::is_same_v<E, store::TopListRead>) {
                    // The track may have left the catalogue since the read was asked for; the
                    // lookup then gives null and the late result is dropped.
                    if (data::Track* track = data::TrackAt(data::FindTrack(e.name))) {
                        track->topList = e.topList;
                    }
                } else if constexpr (std::is_same_v<E, store::PlayCountRead>) {
                    if (data::Track* track = data::TrackAt(data::FindTrack(e.name))) {
                        track->PlayCount = e.count;
                    }
                } else if constexpr (std::is_same_v<E, store::CatalogueReplaced>) {
                    ApplyCatalogue(e);
                } else if constexpr (std::is_same_v<E, store::TrackSaveRefused>) {
                    editor::TellStoredTrackSaveFailed(e.name);
                } else {
                    // The condition depends on E, so it is checked only for a type that reached
                    // this branch: a new event type without a handler stops the build.
                    static_assert(sizeof(E) == 0, "every store event is applied");
                }
            },
            event);
    }
    // The pointer leads to the catalogue's own track, not a copy, so it should not be kept across
    // a change of the catalogue.
    const data::Track* ShownTrack(std::string_view name) const override {
        return data::TrackAt(data::FindTrack(name));
    }
    std::vector<std::string> ShownTrackNames() const override {
        std::vector<std::string> names;
        for (int position = 0; position < data::TrackCount(); ++position) {
            names.push_back(data::TrackAt(position)->name);
        }
        return names;
    }
    int ShownTrackCount() const override { return data::TrackCount(); }
    // A slot is itself a career by inheritance, so its pointer is returned as it stands, null
    // included.
    const data::Career* SlotCareer(int playerid) const override {
        return data::SlotOfPlayer(playerid);
    }
};

// Holds nothing: it applies to the module's slots and catalogue.
ModuleStoreSink moduleSink;

}  // namespace

void WireStoreSink() { store::UseSink(&moduleSink); }

bool LoadProfileOf(int playerid) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    return store::ActiveStore().LoadProfile(playerid, natives::PlayerName(playerid));
}

void LoadProfilesOfConnectedPlayers() {
    for (int playerid = 0; playerid < data::kPlayerSlotCount; ++playerid) {
        data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
        // A loaded slot may hold progress the store does not have yet, so loading it again could
        // lose that.
        if (slot.profileLoaded || natives::IsPlayerConnected(playerid) == 0) continue;
        data::ResetProfileGroup(slot);
        LoadProfileOf(playerid);
    }
}

bool SaveProfileOf(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return false;
    return store::SaveProfile(playerid, natives::PlayerName(playerid), *slot);
}

}  // namespace kerbo::plugin
