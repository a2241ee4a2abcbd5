#include "commands/typed_track_name.h"

#include <string>
#include <vector>

#include "data/ini_lists.h"

namespace kerbo::commands {

bool TypedCommandsCanName(std::string_view trackName) {
    // Split as RaceCommand splits what a player types.
    const std::vector<std::string> words =
        data::SplitList("/r track " + std::string(trackName), ' ');
    return words.size() >= 3 && words[2] == trackName;
}

}  // namespace kerbo::commands
