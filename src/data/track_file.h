// Track files: one INI file per track in the tracks directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/track.h"

namespace kerbo::data {

// The track's name: the file name without directory and extension.
std::string TrackNameFromPath(const std::string& path);

// The file of the track named `name`.
std::string TrackFilePath(std::string_view name);

// Reads and checks one track file. A rejected file logs its reason (also a
// file that is there but cannot be read; a missing one logs nothing) and
// gives false; `track` is then unspecified.
bool ReadTrackFile(const std::string& path, Track& track);

// The same check of a file's text; `path` names the file in console lines
// (the name is taken from it).
bool ReadTrackText(std::string text, const std::string& path, Track& track);
// The same with the settings' level count given: for a reader off the
// server's thread, which must not read the settings.
bool ReadTrackText(std::string text, const std::string& path, int requiredLevels, Track& track);

// The timed levels of a track's levels as read (LevelInfo::timedLevels).
void FillTimedLevels(LevelInfo& info);

// The text WriteTrackFile would write over a file holding `keptText`.
std::string TrackText(const Track& track, std::string_view keptText);

// Writes the track to the file named after it: one read of the old file,
// one atomic replacement. Keys of the file it does not write stay. The
// text written is kept for the next save of the same file (no read then),
// for at most kKeptTrackTexts files (and a bound in bytes): the file saved
// least recently gives its text up first.
[[nodiscard]] bool WriteTrackFile(const Track& track);
inline constexpr std::size_t kKeptTrackTexts = 64;
// Drops the texts kept from the writes (module reset): the next write of
// each file reads it again.
void ForgetWrittenTracks();

}  // namespace kerbo::data
