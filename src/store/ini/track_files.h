// The INI store's tracks: one file per track in the tracks directory (the
// format is data/track_file.h's; the reload is track_reload.h's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/track.h"

namespace kerbo::store {

// Loads every "*.ini" file of the tracks directory, in name order, and
// hands the accepted tracks to the sink (TracksAppended). A directory that is there but cannot be
// listed says so on the console. For the start-up: the idle write-behind
// I/O thread, when running, reads a share of the files.
void ScanTrackDirectory();
// The named track's file as it is now: to the sink as the track of its name
// (TrackArrived), or, rejected, out of the catalogue (TrackLeft; false).
bool ReadTrackFileToSink(std::string_view name);
// The same, as a value; nullopt when the file is rejected.
std::optional<data::Track> ReadTrackFileNamed(std::string_view name);
// Writes the track's file; a failure logs one console line with the path.
[[nodiscard]] bool SaveTrackToFile(const data::Track& track);
// Gives a track's file its new name in one step (store.h's MoveTrack).
[[nodiscard]] bool MoveTrackFile(std::string_view from, std::string_view to);
bool DeleteTrackFile(std::string_view name);

}  // namespace kerbo::store
