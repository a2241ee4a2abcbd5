// Which tracks a player can name by typing: "/r start NAME LEVEL" and
// "/r track NAME" take the track's name as one word of the command text.
#pragma once

#include <string_view>

namespace kerbo::commands {

// True when the interpreter's word splitting gives back `trackName` whole as
// the word after "/r track" (a name with a blank is cut at it).
bool TypedCommandsCanName(std::string_view trackName);

}  // namespace kerbo::commands
