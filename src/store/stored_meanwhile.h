// What a store did to a track between a catalogue read's hand-over and its
// swap: both stores read the catalogue apart from the server's thread (the
// INI store on the write-behind I/O thread, the database store on its own),
// so each does again on what it swaps in what was stored meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/track.h"

namespace kerbo::store {

// One thing a store did to a track (the catalogue did the same).
struct StoredTrackChange {
    enum class Kind { kSaved, kMoved, kDeleted } kind;
    std::string name;
    std::string movedTo;
};
// What was stored meanwhile, done again on the tracks of a catalogue read
// as it was done on the catalogue (a new track appended, a renamed one in
// its place, a deleted one removed); then every track it touched is put as
// `restore` gives it now (nullopt: it goes).
void RedoStoredMeanwhile(
    const std::vector<StoredTrackChange>& storedMeanwhile, std::vector<data::Track>& tracks,
    const std::function<std::optional<data::Track>(const std::string&)>& restore);

}  // namespace kerbo::store
