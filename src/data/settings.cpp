/*
 * Loads the server's settings from an INI file into one shared object and tells the console what
 * it found. Warnings about encoding and unknown sections come first, then the version, the level
 * count and the level names, each of which can end the load with false. The remaining values have
 * defaults and cannot fail it. Fields are assigned as they are read, so a refused load leaves the
 * earlier ones filled in, and ResetSettings has to run before another load.
 */
#include "data/settings.h"

#include <algorithm>

#include "data/ini_lists.h"
#include "data/paths.h"
#include "host/log.h"
#include "ini/code_page.h"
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

// The sections LoadSettingsFile reads; any other is a typing slip the
// operator should hear of ([Storge] would leave the store on files).
constexpr std::string_view kSectionsRead[] = {"FileInfo", "TrackLevelInfo", "PlayerLevelInfo",
                                              "CrashInfo", "Storage"};

// Folds only A to Z and compares other bytes exactly. Both ends are passed to std::equal, so
// lengths must match too: "STORAGE" equals "Storage", "Storge" does not.
bool SameAsciiName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

void LogUnreadSections(const ini::IniFile& file, const std::string& path) {
    std::vector<std::string> named;
    for (const std::string& section : file.SectionNames()) {
        const auto read = [&](std::string_view known) { return SameAsciiName(section, known); };
        // The second test keeps a repeated section to one console line. It compares exactly, so
        // two spellings that differ in case count as two names.
        if (std::any_of(std::begin(kSectionsRead), std::end(kSectionsRead), read) ||
            std::find(named.begin(), named.end(), section) != named.end()) {
            continue;
        }
        named.push_back(section);
        host::Log("    > Kerbo: \"%s\" has a section [%s] that Kerbo does not read, ignored.",
                  path.c_str(), section.c_str());
    }
}

// Without a byte-order mark the file is read as GBK: UTF-8 text beyond
// ASCII then reads as other characters.
void LogUtf8WithoutMark(const ini::IniFile& file, const std::string& path) {
    const std::string text = file.Text();
    if (text.starts_with("\xEF\xBB\xBF")) return;
    const bool beyondAscii = std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::string gbk;
    // The conversion serves only as a test and its result is dropped. Pure ASCII reads the same in
    // both encodings and needs no warning.
    if (!beyondAscii || !ini::Utf8ToGbk(text, gbk)) return;
    host::Log(
        "    > Kerbo: \"%s\" is UTF-8 without a byte-order mark but is read as GBK; save it "
        "as GBK, or as UTF-8 with a byte-order mark.",
        path.c_str());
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
    // A missing file returns false without a console line, unlike the failures below.
    if (!platform::FileExists(path)) return false;
    host::Log("\n    > Kerbo: Loading \"%s\"...", path.c_str());
    const ini::IniFile file = ini::IniFile::Load(path);
    if (file.readFailed()) {
        host::Log("    > Kerbo: Failed to read \"%s\".", path.c_str());
        host::LogFileFailureReason();
        return false;
    }
    LogUtf8WithoutMark(file, path);
    // Both warnings come before the checks that can refuse the file, so they appear even when the
    // load then fails.
    LogUnreadSections(file, path);

    // A file without a Version key counts as version 2 and passes the check.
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
    // The unsigned cast also refuses negative counts: -1 becomes 4294967295, more than the names
    // can reach. A count of 3 with two names fails as well, while a count of 2 with three names
    // passes and the extra name is only listed in the summary.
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
        // Appended to what is there: a second load without ResetSettings in between would list
        // every threshold twice.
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

// Clears what a load appends to and what sizes the per-level lists. The dump budget and storage
// values stay until the next load that gets far enough to assign them.
void ResetSettings() {
    settings.playerLevelThresholds.clear();
    settings.trackLevelNames.clear();
    settings.trackLevelCount = 0;
}

std::size_t TrackLevelListSize() {
    // The count wins when names are in surplus (2 and 3 give 2), the names when a refused load
    // left too few (3 and 2 give 2). A negative count turns into a huge unsigned one, so the names
    // decide there too.
    return std::min<std::size_t>(static_cast<std::uint32_t>(settings.trackLevelCount),
                                 settings.trackLevelNames.size());
}

}  // namespace kerbo::data
