#include "data/settings.h"

#include <algorithm>

#include "data/ini_lists.h"
#include "data/paths.h"
#include "host/log.h"
#include "ini/ini.h"
#include "platform/file_system.h"

namespace kerbo::data {

Settings settings;

namespace {

constexpr std::size_t kValueBuffer = 1024;
constexpr std::int32_t kHighestVersion = 2;

void LogCheckFile(const std::string& path) {
    host::Log("    > Kerbo: Please check \"%s\" and correct it.", path.c_str());
}

void LogSummary() {
    host::Log("\n    > Kerbo Settings:");
    host::Log("    >     File Version: %d", settings.version);
    host::Log("    >     Track Level Info(%d):", settings.trackLevelCount);
    int number = 1;
    for (const std::string& name : settings.trackLevelNames) {
        host::Log("    >         %d: %s", number++, name.c_str());
    }
    host::Log("    >    Player Level Info(%d):",
              static_cast<int>(settings.playerLevelThresholds.size()));
    number = 1;
    for (std::int32_t threshold : settings.playerLevelThresholds) {
        host::Log("    >         Lv.%d: %d", number++, threshold);
    }
}

}  // namespace

bool LoadSettings() { return LoadSettingsFile(kSettingsPath); }

bool LoadSettingsFile(const std::string& path) {
    if (!platform::FileExists(path)) return false;
    host::Log("\n    > Kerbo: Loading \"%s\"...", path.c_str());
    const ini::IniFile file = ini::IniFile::Load(path);
    if (file.readFailed()) {
        host::Log("    > Kerbo: Failed to read \"%s\".", path.c_str());
        host::LogFileFailureReason();
        return false;
    }

    settings.version = file.GetInt("FileInfo", "Version", kHighestVersion);
    if (settings.version > kHighestVersion) {
        host::Log("\n    > Kerbo: The version of settings file is beyond this plugin.");
        host::Log("    > Kerbo: Please update Kerbo plugin.");
        return false;
    }

    settings.trackLevelCount = file.GetInt("TrackLevelInfo", "Count", 0);
    if (settings.trackLevelCount == 0) {
        host::Log("\n    > Kerbo: The count of \"TrackLevelInfo\" is 0, which is abnormal.");
        LogCheckFile(path);
        return false;
    }

    settings.trackLevelNames =
        SplitList(file.GetString("TrackLevelInfo", "Data", "", kValueBuffer), ',');
    const auto nameCount = static_cast<std::uint32_t>(settings.trackLevelNames.size());
    if (nameCount < static_cast<std::uint32_t>(settings.trackLevelCount)) {
        host::Log(
            "\n    > Kerbo: The practical count(%d) of \"TrackLevelInfo\" data is smaller than the "
            "specific count(%d), which is abnormal.",
            static_cast<int>(nameCount), settings.trackLevelCount);
        LogCheckFile(path);
        return false;
    }

    for (const std::string& item :
         SplitList(file.GetString("PlayerLevelInfo", "Data", "", kValueBuffer), ',')) {
        settings.playerLevelThresholds.push_back(FieldToInt(item));
    }
    const std::int32_t budget = file.GetInt("CrashInfo", "DumpBudgetMB", 0);
    settings.dumpBudgetMegabytes = budget > 0 ? budget : kDefaultDumpBudgetMegabytes;
    settings.storageKind = file.GetString("Storage", "Kind", "", kValueBuffer);
    settings.storageConnection = file.GetString("Storage", "Connection", "", kValueBuffer);
    settings.storageServer = file.GetString("Storage", "Server", "kerbo", kValueBuffer);
    LogSummary();
    return true;
}

void ResetSettings() {
    settings.playerLevelThresholds.clear();
    settings.trackLevelNames.clear();
    settings.trackLevelCount = 0;
}

std::size_t TrackLevelListSize() {
    return std::min<std::size_t>(static_cast<std::uint32_t>(settings.trackLevelCount),
                                 settings.trackLevelNames.size());
}

}  // namespace kerbo::data
