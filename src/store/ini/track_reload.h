// The INI store's "kerbo reload tracks". With the write-behind layer running,
// the tracks directory is read on its I/O thread, in the order of the saves
// handed over before, and the new catalogue is swapped in at a later tick;
// without it (a test's file system) the reload is done at once.
//
// What the server's thread saves, moves or deletes between the hand-over and
// the swap is noted, done again on the new catalogue at the swap and read
// again by name (reads see pending writes), so the swapped catalogue holds
// what the files hold then, in the places the old one held it. A second
// reload while one is pending is queued behind it: each is applied in
// order, with its own console lines. The database store's reload, read on
// its own thread, does again what was stored meanwhile the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/track.h"
#include "platform/file_system.h"
#include "store/stored_meanwhile.h"

namespace kerbo::store {

// The tracks directory as read at one moment: its accepted tracks in name
// order, or listed == false (and a console line) when it is there but cannot
// be listed. A missing directory lists nothing. Touches no plugin state: it
// may run on the I/O thread, with the refused files' lines captured there.
struct TrackDirectoryRead {
    bool listed = false;
    std::vector<data::Track> tracks;
};
TrackDirectoryRead ReadTrackDirectory(platform::FileSystem& files, int requiredLevels);
// The paths of the directory's track files, in name order; false, with that
// console line, when it is there but cannot be listed.
bool ListTrackFiles(platform::FileSystem& files, std::vector<std::string>& paths);

// The command, with its console lines: the first one now, the refused files'
// and the count at the swap.
void ReloadTrackDirectory();
// The INI store saved, moved or deleted a track's file (and the catalogue
// did the same).
void NoteTrackSaved(std::string_view name);
void NoteTrackMoved(std::string_view from, std::string_view to);
void NoteTrackDeleted(std::string_view name);
// At a tick: swaps in the reloads the I/O thread has finished, in order.
void ApplyFinishedReloads();
// Drops the pending reloads unapplied (the write-behind layer stopped).
void ForgetPendingReloads();

}  // namespace kerbo::store
