// The ordered list of loaded tracks. Other code holds a track by its
// position here or finds it by exact name. The stores (src/store) fill it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/track.h"

namespace kerbo::data {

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
