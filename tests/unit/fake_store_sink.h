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

}  // namespace kerbo::testing
