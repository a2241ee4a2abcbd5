// Where the data files live, relative to the server's working directory.
#pragma once

#include "platform/path.h"

namespace kerbo::data {

inline constexpr const char* kSettingsPath =
    "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR "Settings.ini";
inline constexpr const char* kTracksDirectory =
    "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR "Tracks";
inline constexpr const char* kPlayersDirectory =
    "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR "Players";
// The changes on their way to a shared database store.
inline constexpr const char* kStoreJournalPath =
    "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR "Store.journal";
// The changes the database refused, in the journal's record form.
inline constexpr const char* kStoreRefusedPath =
    "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR "Store.refused";

}  // namespace kerbo::data
