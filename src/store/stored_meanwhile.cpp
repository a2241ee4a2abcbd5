/*
 * Replays a log of store changes on a freshly read track list, in two passes. The first takes the
 * log in order and settles which names are listed and at which places. The second asks `restore`
 * again for the content of the touched tracks still listed. Names are compared exactly, so
 * spellings that differ in case are separate entries.
 */
#include "store/stored_meanwhile.h"

#include <algorithm>

namespace kerbo::store {
namespace {

int Find(const std::vector<data::Track>& tracks, const std::string& name) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The track as `restore` gives it at `position` (-1: appended); none: the
// track at the position goes.
void Restore(std::vector<data::Track>& tracks, const std::string& name, int position,
             const std::function<std::optional<data::Track>(const std::string&)>& restore) {
    std::optional<data::Track> track = restore(name);
    if (!track) {
        if (position != -1) tracks.erase(tracks.begin() + position);
    } else if (position == -1) {
        tracks.push_back(std::move(*track));
    } else {
        tracks[static_cast<std::size_t>(position)] = std::move(*track);
    }
}

}  // namespace

void RedoStoredMeanwhile(
    const std::vector<StoredTrackChange>& storedMeanwhile, std::vector<data::Track>& tracks,
    const std::function<std::optional<data::Track>(const std::string&)>& restore) {
    // Each name is kept once, so a track saved five times is restored once in the last pass.
    std::vector<std::string> touched;
    const auto touch = [&touched](const std::string& name) {
        if (std::find(touched.begin(), touched.end(), name) == touched.end()) {
            touched.push_back(name);
        }
    };
    const auto appendAsStored = [&](const std::string& name) {
        if (Find(tracks, name) == -1) Restore(tracks, name, -1, restore);
    };
    // Order matters: [A, B] with C saved, A moved to D and B deleted goes through [A, B, C] and
    // [D, B, C] to [D, C]; the last pass then restores C and D.
    for (const StoredTrackChange& stored : storedMeanwhile) {
        switch (stored.kind) {
            case StoredTrackChange::Kind::kSaved:
                appendAsStored(stored.name);
                touch(stored.name);
                break;
            case StoredTrackChange::Kind::kMoved: {
                const int moved = Find(tracks, stored.name);
                // Renaming the entry itself keeps the track's place in the list.
                if (moved != -1 && Find(tracks, stored.movedTo) == -1) {
                    tracks[static_cast<std::size_t>(moved)].name = stored.movedTo;
                } else {
                    appendAsStored(stored.movedTo);
                }
                touch(stored.movedTo);
                break;
            }
            case StoredTrackChange::Kind::kDeleted:
                if (const int deleted = Find(tracks, stored.name); deleted != -1) {
                    tracks.erase(tracks.begin() + deleted);
                }
                break;
        }
    }
    // Only where catalogued: a name moved away (also a case-only rename,
    // one file under both names) is not read back in.
    for (const std::string& name : touched) {
        // Looked up anew for each name: a restore that gives nothing erases its entry and shifts
        // those behind it.
        const int position = Find(tracks, name);
        if (position != -1) Restore(tracks, name, position, restore);
    }
}

}  // namespace kerbo::store
