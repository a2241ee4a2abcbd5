// The settings file: the difficulty levels every track offers (count and
// display names), the score thresholds of the player levels, and the room
// the crash reporter's dumps may take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kerbo::data {

inline constexpr std::int32_t kDefaultDumpBudgetMegabytes = 64;

struct Settings {
    std::int32_t version = 0;
    std::int32_t trackLevelCount = 0;  // compared as unsigned
    std::vector<std::string> trackLevelNames;
    std::vector<std::int32_t> playerLevelThresholds;
    // [CrashInfo] DumpBudgetMB; absent, unreadable or not above 0: 64.
    std::int32_t dumpBudgetMegabytes = kDefaultDumpBudgetMegabytes;
    // [Storage]: Kind (empty or "ini": the INI files; "postgresql": the
    // shared database), Connection (a libpq connection string without a
    // password) and Server (this server's name in the finishes it records).
    std::string storageKind;
    std::string storageConnection;
    std::string storageServer;
};

// The module-wide settings, empty until LoadSettings; made fresh by the
// module reset (plugin/module_reset.cpp).
extern Settings settings;

// Reads the settings file into `settings` (which must be empty: the
// thresholds are appended). Logs the summary or the reason of a failure.
bool LoadSettings();
// The same from another file (the tools check a server's files from
// elsewhere); the console lines name that file.
bool LoadSettingsFile(const std::string& path);
// Empties both lists and the level count; the version stays.
void ResetSettings();

// The size of every per-level list (profile counters, levels written to a
// track file): the level count, but never more than there are level names,
// so that no list is sized or indexed by a count the names do not back.
std::size_t TrackLevelListSize();

}  // namespace kerbo::data
