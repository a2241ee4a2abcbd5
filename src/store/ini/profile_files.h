// The INI store's profiles: one file per player in the players directory,
// named after the player (data/profile_file.h has the format).
#pragma once

#include <string_view>

#include "data/career.h"

namespace kerbo::store {

// Reads the player's file and hands the career to the sink (true), or, for
// a player without a file, hands a fresh one as made now, to be saved
// (false). A file that is there but cannot be read logs one line and hands
// nothing: the profile stays not loaded, so it is never saved over.
bool LoadProfileFromFile(int playerid, std::string_view playerName);
// Writes the career to the player's file; a failed write logs one console
// line with the path and gives false.
[[nodiscard]] bool SaveProfileToFile(std::string_view playerName, const data::Career& career);

}  // namespace kerbo::store
