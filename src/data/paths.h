// Where the data files live, relative to the server's working directory.
#pragma once

#if defined(_WIN32)
#define KERBO_SEP "\\"
#else
#define KERBO_SEP "/"
#endif

namespace kerbo::data {

inline constexpr const char* kSettingsPath =
    "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Settings.ini";
inline constexpr const char* kTracksDirectory = "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Tracks";
inline constexpr const char* kPlayersDirectory =
    "scriptfiles" KERBO_SEP "Kerbo" KERBO_SEP "Players";

}  // namespace kerbo::data
