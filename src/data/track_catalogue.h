// The ordered list of loaded tracks. Other code holds a track by its
// position here or finds it by exact name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/store.h"
#include "data/track.h"

namespace kerbo::data {

// What the active store does (data/store.h), for the catalogue's tracks.
void ReloadTracks();
// The named track as stored now, at its position when catalogued.
bool LoadTrackByName(std::string_view name);
// Saves the named track; false when it is not catalogued or the save failed
// (which logs one console line).
[[nodiscard]] bool SaveTrack(std::string_view name, TrackChange change);
[[nodiscard]] bool MoveTrack(std::string_view from, std::string_view to);
// Deletes the named track from the store; the catalogue is unchanged.
bool DeleteTrack(std::string_view name);

// The INI store's side: the tracks directory.
// Loads every "*.ini" file of the tracks directory, in name order,
// appending the accepted tracks. A directory that is there but cannot be
// listed says so on the console. For the start-up: the idle write-behind
// I/O thread, when running, reads a share of the files.
void ScanTrackDirectory();
// The reload of the directory is in data/track_reload.h.
// Reads one file into `position` (-1: appended). A rejected file removes the
// track at the position.
bool LoadTrackFile(const std::string& path, int position);
// Writes the track's file; a failure logs one console line with the path.
[[nodiscard]] bool SaveTrackToFile(const Track& track);
// Gives a track's file its new name in one step (data/store.h's MoveTrack).
[[nodiscard]] bool MoveTrackFile(std::string_view from, std::string_view to);
bool DeleteTrackFile(std::string_view name);

// First position whose name equals `name` byte for byte, or -1.
int FindTrack(std::string_view name);

int TrackCount();
// The track at a position, or nullptr past either end.
Track* TrackAt(int position);
void AppendTrack(const Track& track);
// Positions outside the catalogue are ignored.
void ReplaceTrack(int position, const Track& track);
void RemoveTrackAt(int position);
void ClearTracks();
// The catalogue becomes `tracks`, moved in, not copied; the tracks it held
// are handed back.
[[nodiscard]] std::vector<Track> ReplaceAllTracks(std::vector<Track> tracks);

// True for the directory entries a scan reads: names ending exactly in
// ".ini" (".INI" and ".ini.bak" do not).
bool IsTrackFileName(std::string_view fileName);

// False when the name holds / \ " : * ? < > | or a tab. Walks GBK
// characters, so a trail byte 0x5C is no '\'; a character whose trail byte
// is 0x7C ('|') is refused all the same: profile lists split on that byte.
bool IsValidTrackName(std::string_view name);

}  // namespace kerbo::data
