// Which names a builder may give a track. Beyond the barred characters, a
// name must make a file name that every platform accepts and that clashes
// with no other track's file: file names are compared without regard to
// ASCII case, as on Windows, so that a track set moves between platforms
// unchanged.
#pragma once

#include <cstddef>
#include <string_view>

namespace kerbo::editor {

// The longest name (in bytes) whose file, with ".ini" and the temporary
// suffix of a save, the file system can hold.
std::size_t LongestTrackNameBytes();

// Not empty, not longer than LongestTrackNameBytes, none of the barred
// characters, no byte below 0x20, and not a name the Windows file system
// reserves (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, in any case, also
// before an extension).
bool IsAcceptableTrackName(std::string_view name);

// True when another catalogued track has the name, or a track file of the
// name exists in any case, unless that file is `ownName`'s (the track under
// edit; empty when creating).
bool IsTrackNameTaken(std::string_view name, std::string_view ownName);

}  // namespace kerbo::editor
