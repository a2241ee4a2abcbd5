// What a store reports back. A store touches no module state: it hands each
// answer as an event to the one sink the wiring gave it (plugin/store_wiring),
// which applies it to the slots and the catalogue. A store answers on the
// server's thread only: the INI store at once, the database store at a tick.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/career.h"
#include "data/track.h"
#include "store/stored_meanwhile.h"

namespace kerbo::store {

// The player's profile: the slot counts as loaded from now on, holding the
// career (none: what it holds already). `firstUse`: it was made now, and the
// player hears of it. A career made or merged is then saved by the store
// that handed it.
struct ProfileArrived {
    int playerid = -1;
    std::optional<data::Career> career;
    bool firstUse = false;
};
// The tracks read at the start-up, appended to the catalogue.
struct TracksAppended {
    std::vector<data::Track> tracks;
};
// A track as stored now: it takes the place of the catalogued track of its
// name, or is appended.
struct TrackArrived {
    data::Track track;
};
// The track of this name is no longer stored (or no longer readable): it
// leaves the catalogue.
struct TrackLeft {
    std::string name;
};
// A catalogued track's top list as stored now.
struct TopListRead {
    std::string name;
    std::array<data::TopEntry, data::kTopListSize> topList;
};
// A catalogued track's play count as stored now.
struct PlayCountRead {
    std::string name;
    std::int32_t count = 0;
};
// A whole catalogue read: it replaces the catalogue; then what was stored
// since the read was handed over is done again on it (RedoStoredMeanwhile),
// each touched track put as `restore` gives it (nullopt: it leaves), from
// the store and the track the catalogue held before. The catalogue held
// before is handed to `release`, when set, to be freed.
struct CatalogueReplaced {
    std::vector<data::Track> tracks;
    std::vector<StoredTrackChange> storedMeanwhile;
    std::function<std::optional<data::Track>(const std::string& name, const data::Track* before)>
        restore;
    std::function<void(std::vector<data::Track>)> release;
};
// A track save the store took was refused later (the database refused its
// change: a rename another server made first, a permanent refusal); `name`:
// the track as it was saved. Whoever saved it hears of it.
struct TrackSaveRefused {
    std::string name;
};
using StoreEvent = std::variant<ProfileArrived, TracksAppended, TrackArrived, TrackLeft,
                                TopListRead, PlayCountRead, CatalogueReplaced, TrackSaveRefused>;

// The wiring's side of the seam: it applies the events and shows a store
// what the module holds now, for the decisions a store makes by it (which
// tracks are shown, what a slot gathered before its profile arrived).
class StoreSink {
public:
    virtual ~StoreSink() = default;
    virtual void Apply(StoreEvent event) = 0;
    // The catalogued track of that name, or nullptr.
    virtual const data::Track* ShownTrack(std::string_view name) const = 0;
    virtual std::vector<std::string> ShownTrackNames() const = 0;
    virtual int ShownTrackCount() const = 0;
    // What the player's slot holds now (loaded or not); nullptr for no slot.
    virtual const data::Career* SlotCareer(int playerid) const = 0;
};

// The sink every store reports to; set by the wiring (the module reset).
StoreSink& Sink();
void UseSink(StoreSink* sink);

}  // namespace kerbo::store
