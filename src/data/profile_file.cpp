/*
 * Turns profile INI text into a Career and a Career back into INI text. Reading parses the text
 * and fills the career key by key, with 0 or a placeholder for what is missing. Writing starts
 * from the content already there and sets the keys through one routine, shared by the file and the
 * text variant. The career handed to a read should be freshly reset, since counter lists only grow
 * and best times are appended.
 */
#include "data/profile_file.h"

#include <algorithm>
#include <utility>

#include "data/ini_lists.h"
#include "data/paths.h"
#include "data/profile_values.h"
#include "data/settings.h"
#include "host/log.h"
#include "ini/gbk.h"
#include "ini/ini.h"
#include "platform/file_system.h"

namespace kerbo::data {
namespace {

using ini::IniFile;

constexpr std::size_t kValueBuffer = 1024;
constexpr std::int32_t kProfileVersion = 2;

// Reads one counter list into the career's list. Counters beyond the level
// count (levels the settings dropped) are kept, so that the save writes
// them back: a level that returns finds its counts. The list is read whole,
// however long: the save writes back every counter, so a list cut here
// would lose the rest at the next save.
void ReadCounters(const IniFile& file, const char* key, const std::string& path,
                  std::vector<std::int32_t>& counters) {
    // A missing key is read as empty text, which CounterValues turns into one field of 0.
    const std::vector<std::int32_t> fields =
        CounterValues(file.Find("PlayerInfo", key).value_or(""));
    const auto required = static_cast<std::uint32_t>(settings.trackLevelCount);
    if (fields.size() < required) {
        host::Log(
            "\n    > Kerbo: The practical %s count(%d) in \"%s\" is smaller than the specific "
            "count(%d) in settings, which is abnormal, the file will be covered when saved.",
            key, static_cast<int>(fields.size()), path.c_str(), settings.trackLevelCount);
    }
    // Grows but never shrinks: a list of 3 given 5 fields becomes 5 long, while one given 2 fields
    // keeps its third counter as it was.
    if (counters.size() < fields.size()) counters.resize(fields.size(), 0);
    std::copy(fields.begin(), fields.end(), counters.begin());
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = ini::GbkCharacterLength(name, at);
        const char c = name[at];
        // Where char is signed, a byte such as 0x80 is negative; without the unsigned cast it
        // would fall below 0x20 and count as a control byte.
        if (length == 1 && (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string ProfilePath(std::string_view playerName) {
    return platform::JoinPath(kPlayersDirectory, std::string(playerName) + ".ini");
}

// Any status but kOk gives false and leaves the career untouched, so the caller cannot tell a
// missing file from a failed read here.
bool ReadProfileFile(const std::string& path, Career& career) {
    std::string text;
    if (platform::Files().ReadFile(path, text) != platform::FileStatus::kOk) return false;
    ReadProfileText(text, path, career);
    return true;
}

void ReadProfileText(std::string_view text, const std::string& path, Career& career) {
    const IniFile file = IniFile::Parse(text);

    career.version = file.GetInt("FileInfo", "Version", 0);
    // A newer version only causes a console line; the values are still read.
    if (career.version > kProfileVersion) {
        host::Log(
            "    > Kerbo: The version of \"%s\" is beyond the plugin version, the file will be "
            "covered when saved.",
            path.c_str());
    }
    career.Description = file.GetString("PlayerInfo", "Description", kNoneText, kValueBuffer);
    career.TotalScore = file.GetInt("PlayerInfo", "TotalScore", 0);
    career.RankedScore = file.GetInt("PlayerInfo", "RankedScore", 0);
    career.PlayCount = file.GetInt("PlayerInfo", "PlayCount", 0);
    career.FinishedCount = file.GetInt("PlayerInfo", "FinishedCount", 0);
    career.TopRanks = file.GetInt("PlayerInfo", "TopRanks", 0);
    ReadCounters(file, "TrackTotalRanks", path, career.TrackTotalRanks);
    ReadCounters(file, "TrackRankedRanks", path, career.TrackRankedRanks);

    // The best times are read whole, however long: the save writes back
    // every entry, so a list cut here would lose the rest.
    for (EventInfoEntry& entry : EventEntries(file.Find("EventInfo", "Data").value_or(""))) {
        // Appends without clearing, so reading twice into one career would list each best time
        // twice. Moving is fine because the source list is a temporary.
        career.EventInfo.push_back(std::move(entry));
    }
}

namespace {

void SetProfileKeys(IniFile& file, const Career& career) {
    // Writes the constant, not career.version: a file read as version 3 is saved as version 2.
    WriteIniInt(file, "FileInfo", "Version", kProfileVersion);
    file.Set("PlayerInfo", "Description", career.Description);
    WriteIniInt(file, "PlayerInfo", "TotalScore", career.TotalScore);
    WriteIniInt(file, "PlayerInfo", "RankedScore", career.RankedScore);
    WriteIniInt(file, "PlayerInfo", "PlayCount", career.PlayCount);
    WriteIniInt(file, "PlayerInfo", "FinishedCount", career.FinishedCount);
    WriteIniInt(file, "PlayerInfo", "TopRanks", career.TopRanks);
    file.Set("PlayerInfo", "TrackTotalRanks", CounterList(career.TrackTotalRanks));
    file.Set("PlayerInfo", "TrackRankedRanks", CounterList(career.TrackRankedRanks));
    const std::string data = EventData(career.EventInfo);
    // With no entry to store, the key is left alone, so a Data value already in the loaded text
    // stays.
    if (!data.empty()) file.Set("EventInfo", "Data", data);
}

}  // namespace

bool WriteProfileFile(const std::string& path, const Career& career) {
    IniFile file = IniFile::Load(path);
    SetProfileKeys(file, career);
    return file.Save(path);
}

// Works on text alone and touches no file.
std::string ProfileText(const Career& career, std::string_view keptText) {
    IniFile file = IniFile::Parse(keptText);
    SetProfileKeys(file, career);
    return file.Text();
}

}  // namespace kerbo::data
