// A sink a store reports to in a test: it records the events and shows the
// store a world of its own (tracks, one slot's career).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/store_events.h"

namespace kerbo::testing {

class FakeStoreSink final : public store::StoreSink {
public:
    void Apply(store::StoreEvent event) override { events.push_back(std::move(event)); }
    const data::Track* ShownTrack(std::string_view name) const override {
        for (const data::Track& track : shown) {
            if (track.name == name) return &track;
        }
        return nullptr;
    }
    std::vector<std::string> ShownTrackNames() const override {
        std::vector<std::string> names;
        for (const data::Track& track : shown) names.push_back(track.name);
        return names;
    }
    int ShownTrackCount() const override { return static_cast<int>(shown.size()); }
    const data::Career* SlotCareer(int) const override { return &slotCareer; }

    template <typename Event>
    std::vector<Event> Of() const {
        std::vector<Event> of;
        for (const store::StoreEvent& event : events) {
            if (const Event* e = std::get_if<Event>(&event)) of.push_back(*e);
        }
        return of;
    }

    std::vector<store::StoreEvent> events;
    std::vector<data::Track> shown;
    data::Career slotCareer;
};

// The sink in use when made (the wiring's), put back when it goes; in
// between every event reaches that sink, the refused track saves noted.
class NotingStoreSink final : public store::StoreSink {
public:
    NotingStoreSink() : inner_(store::Sink()) { store::UseSink(this); }
    NotingStoreSink(const NotingStoreSink&) = delete;
    NotingStoreSink& operator=(const NotingStoreSink&) = delete;
    ~NotingStoreSink() override { store::UseSink(&inner_); }

    void Apply(store::StoreEvent event) override {
        if (const auto* refused = std::get_if<store::TrackSaveRefused>(&event)) {
            refusedTrackSaves.push_back(refused->name);
        }
        inner_.Apply(std::move(event));
    }
    const data::Track* ShownTrack(std::string_view name) const override {
        return inner_.ShownTrack(name);
    }
    std::vector<std::string> ShownTrackNames() const override { return inner_.ShownTrackNames(); }
    int ShownTrackCount() const override { return inner_.ShownTrackCount(); }
    const data::Career* SlotCareer(int playerid) const override {
        return inner_.SlotCareer(playerid);
    }

    std::vector<std::string> refusedTrackSaves;

private:
    store::StoreSink& inner_;
};

}  // namespace kerbo::testing
