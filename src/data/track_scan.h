// Track files read in one pass over their bytes, for the catalogue: the same
// Track and the same console lines as ReadTrackText (data/track_file.h,
// the reference), without building an INI document. The text is walked
// once; the keys are told apart as they come, and the numbers are read
// where they lie.
#pragma once

#include <string>
#include <string_view>

#include "data/track.h"
#include "platform/file_system.h"

namespace kerbo::data {

// ReadTrackText of the same text and path.
bool ScanTrackText(std::string_view text, const std::string& path, Track& track);
// The same with the settings' level count given, for a reader off the
// server's thread.
bool ScanTrackText(std::string_view text, const std::string& path, int requiredLevels,
                   Track& track);
// ReadTrackFile of the same path.
bool ScanTrackFile(const std::string& path, Track& track);
// The same read through `files` with the level count given, into `text`:
// a directory's scan reads every file into one buffer, which grows only
// for a larger file and is never freed between files.
bool ScanTrackFile(platform::FileSystem& files, const std::string& path, int requiredLevels,
                   Track& track, std::string& text);

}  // namespace kerbo::data
