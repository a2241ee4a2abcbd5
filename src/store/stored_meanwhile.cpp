#include "store/stored_meanwhile.h"

#include <algorithm>

#include "data/track_catalogue.h"

namespace kerbo::store {

void RedoStoredMeanwhile(const std::vector<StoredTrackChange>& storedMeanwhile,
                         const std::function<void(const std::string&, int)>& restore) {
    std::vector<std::string> touched;
    const auto touch = [&touched](const std::string& name) {
        if (std::find(touched.begin(), touched.end(), name) == touched.end()) {
            touched.push_back(name);
        }
    };
    const auto appendAsStored = [&restore](const std::string& name) {
        if (data::FindTrack(name) == -1) restore(name, -1);
    };
    for (const StoredTrackChange& stored : storedMeanwhile) {
        switch (stored.kind) {
            case StoredTrackChange::Kind::kSaved:
                appendAsStored(stored.name);
                touch(stored.name);
                break;
            case StoredTrackChange::Kind::kMoved: {
                data::Track* const moved = data::TrackAt(data::FindTrack(stored.name));
                if (moved != nullptr && data::FindTrack(stored.movedTo) == -1) {
                    moved->name = stored.movedTo;
                } else {
                    appendAsStored(stored.movedTo);
                }
                touch(stored.movedTo);
                break;
            }
            case StoredTrackChange::Kind::kDeleted:
                data::RemoveTrackAt(data::FindTrack(stored.name));
                break;
        }
    }
    // Only where catalogued: a name moved away (also a case-only rename,
    // one file under both names) is not read back in.
    for (const std::string& name : touched) {
        const int position = data::FindTrack(name);
        if (position != -1) restore(name, position);
    }
}

}  // namespace kerbo::store
