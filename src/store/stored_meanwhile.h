// What a store did to a track between a catalogue read's hand-over and its
// swap: both stores read the catalogue apart from the server's thread (the
// INI store on the write-behind I/O thread, the database store on its own),
// so each does again on what it swaps in what was stored meanwhile.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kerbo::store {

// One thing a store did to a track (the catalogue did the same).
struct StoredTrackChange {
    enum class Kind { kSaved, kMoved, kDeleted } kind;
    std::string name;
    std::string movedTo;
};
// What was stored meanwhile, done again on the catalogue just swapped in as
// it was done on the old one (a new track appended, a renamed one in its
// place, a deleted one removed); then every track it touched is put as
// stored now by `restore(name, position)` (-1: appended).
void RedoStoredMeanwhile(const std::vector<StoredTrackChange>& storedMeanwhile,
                         const std::function<void(const std::string&, int)>& restore);

}  // namespace kerbo::store
