// Editing one's own career description: the input opened from the own
// career view, storing at most 60 bytes and saving the profile at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::dialogs {

// The prompt announces 30 characters of two bytes each.
inline constexpr std::size_t kDescriptionMaxBytes = 60;

// What a typed description is stored as: line breaks as blanks (one key line
// in the profile file, as the file will hold it), cut to 60 bytes on a
// character boundary, "无" when nothing is left.
std::string DescriptionFromInput(std::string_view typed);

void ShowProfileDescriptionInput(int playerid);
// The router has checked that the player is logged in.
void OnProfileDescriptionResponse(int playerid, int response, const char* inputtext);

}  // namespace kerbo::dialogs
