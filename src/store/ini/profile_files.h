// The INI store's profiles: one file per player in the players directory,
// named after the player (data/profile_file.h has the format).
#pragma once

#include <string_view>

namespace kerbo::store {

// Reads the player's file into the slot (true), or, for a player without a
// file, sends the first-use message and creates it (false). Either way the
// profile counts as loaded. A file that is there but cannot be read logs one
// line and leaves the profile not loaded, so it is never saved over.
bool LoadProfileFromFile(int playerid, std::string_view playerName);
// Writes the slot's profile group to the player's file; a failed write logs
// one console line with the path and gives false. A profile that is not
// loaded is not written (false, no line).
[[nodiscard]] bool SaveProfileToFile(int playerid, std::string_view playerName);

}  // namespace kerbo::store
