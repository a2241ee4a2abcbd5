// Where the data files live, relative to the server's working directory.
#pragma once

#define KERBO_SEP "/"

namespace kerbo::data {

inline constexpr const char* kSettingsPath =
    "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Settings.ini";
inline constexpr const char* kTracksDirectory = "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Tracks";
inline constexpr const char* kPlayersDirectory =
    "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Players";

}  // namespace kerbo::data
