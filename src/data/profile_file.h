// Profile files: one INI file per player, named after the player, in the
// players directory.
#pragma once

#include <string>
#include <string_view>

#include "data/player_slot.h"

namespace kerbo::data {

// A name that can be used as it is as a file name in the players directory:
// not empty, not "." or "..", no '/', '\' or control byte. Walks GBK
// characters: a trail byte is never taken for '\' (錦 is E5 5C).
bool IsPlainFileName(std::string_view name);
std::string ProfilePath(std::string_view playerName);

// Reads the player's file into the slot (true), or, for a player without a
// file, sends the first-use message and creates it (false). Either way the
// profile counts as loaded. A file that is there but cannot be read logs one
// line and leaves the profile not loaded, so it is never saved over.
bool LoadProfile(int playerid);
// For every connected player whose profile is not loaded (the module was
// reloaded, or the interface script changed), the profile group is made
// fresh and LoadProfile runs, as at a connect.
void LoadProfilesOfConnectedPlayers();
// Writes the slot's profile group to the player's file; a failed write logs
// one console line with the path and gives false. A profile that is not
// loaded is not written (false, no line).
[[nodiscard]] bool SaveProfile(int playerid);

// The same, for a known name (the natives supply it above), through the
// active store (data/store.h).
bool LoadProfileNamed(int playerid, std::string_view playerName);
[[nodiscard]] bool SaveProfileNamed(int playerid, std::string_view playerName);

// The INI store's side: the player's file.
bool LoadProfileFromFile(int playerid, std::string_view playerName);
[[nodiscard]] bool SaveProfileToFile(int playerid, std::string_view playerName);
// "You use the race system for the first time…", sent when a profile is made.
void SendFirstUseMessage(int playerid);

// The file logic itself, on a slot and a path. ReadProfileText reads the
// text of the file at `path` (named in console lines).
bool ReadProfileFile(const std::string& path, PlayerSlot& slot);
void ReadProfileText(std::string_view text, const std::string& path, PlayerSlot& slot);
[[nodiscard]] bool WriteProfileFile(const std::string& path, const PlayerSlot& slot);
// The text WriteProfileFile would write over a file holding `keptText`.
std::string ProfileText(const PlayerSlot& slot, std::string_view keptText);

}  // namespace kerbo::data
