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

// Reads one counter list into the slot's list. Counters beyond the level
// count (levels the settings dropped) are kept, so that the save writes
// them back: a level that returns finds its counts. The list is read whole,
// however long: the save writes back every counter, so a list cut here
// would lose the rest at the next save.
void ReadCounters(const IniFile& file, const char* key, const std::string& path,
                  std::vector<std::int32_t>& counters) {
    const std::vector<std::int32_t> fields =
        CounterValues(file.Find("PlayerInfo", key).value_or(""));
    const auto required = static_cast<std::uint32_t>(settings.trackLevelCount);
    if (fields.size() < required) {
        host::Log(
            "\n    > Kerbo: The practical %s count(%d) in \"%s\" is smaller than the specific "
            "count(%d) in settings, which is abnormal, the file will be covered when saved.",
            key, static_cast<int>(fields.size()), path.c_str(), settings.trackLevelCount);
    }
    if (counters.size() < fields.size()) counters.resize(fields.size(), 0);
    std::copy(fields.begin(), fields.end(), counters.begin());
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = ini::GbkCharacterLength(name, at);
        const char c = name[at];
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

bool ReadProfileFile(const std::string& path, PlayerSlot& slot) {
    std::string text;
    if (platform::Files().ReadFile(path, text) != platform::FileStatus::kOk) return false;
    ReadProfileText(text, path, slot);
    return true;
}

void ReadProfileText(std::string_view text, const std::string& path, PlayerSlot& slot) {
    const IniFile file = IniFile::Parse(text);

    slot.version = file.GetInt("FileInfo", "Version", 0);
    if (slot.version > kProfileVersion) {
        host::Log(
            "    > Kerbo: The version of \"%s\" is beyond the plugin version, the file will be "
            "covered when saved.",
            path.c_str());
    }
    slot.Description = file.GetString("PlayerInfo", "Description", kNoneText, kValueBuffer);
    slot.TotalScore = file.GetInt("PlayerInfo", "TotalScore", 0);
    slot.RankedScore = file.GetInt("PlayerInfo", "RankedScore", 0);
    slot.PlayCount = file.GetInt("PlayerInfo", "PlayCount", 0);
    slot.FinishedCount = file.GetInt("PlayerInfo", "FinishedCount", 0);
    slot.TopRanks = file.GetInt("PlayerInfo", "TopRanks", 0);
    ReadCounters(file, "TrackTotalRanks", path, slot.TrackTotalRanks);
    ReadCounters(file, "TrackRankedRanks", path, slot.TrackRankedRanks);

    // The best times are read whole, however long: the save writes back
    // every entry, so a list cut here would lose the rest.
    for (EventInfoEntry& entry : EventEntries(file.Find("EventInfo", "Data").value_or(""))) {
        slot.EventInfo.push_back(std::move(entry));
    }
}

namespace {

void SetProfileKeys(IniFile& file, const PlayerSlot& slot) {
    WriteIniInt(file, "FileInfo", "Version", kProfileVersion);
    file.Set("PlayerInfo", "Description", slot.Description);
    WriteIniInt(file, "PlayerInfo", "TotalScore", slot.TotalScore);
    WriteIniInt(file, "PlayerInfo", "RankedScore", slot.RankedScore);
    WriteIniInt(file, "PlayerInfo", "PlayCount", slot.PlayCount);
    WriteIniInt(file, "PlayerInfo", "FinishedCount", slot.FinishedCount);
    WriteIniInt(file, "PlayerInfo", "TopRanks", slot.TopRanks);
    file.Set("PlayerInfo", "TrackTotalRanks", CounterList(slot.TrackTotalRanks));
    file.Set("PlayerInfo", "TrackRankedRanks", CounterList(slot.TrackRankedRanks));
    const std::string data = EventData(slot.EventInfo);
    if (!data.empty()) file.Set("EventInfo", "Data", data);
}

}  // namespace

bool WriteProfileFile(const std::string& path, const PlayerSlot& slot) {
    IniFile file = IniFile::Load(path);
    SetProfileKeys(file, slot);
    return file.Save(path);
}

std::string ProfileText(const PlayerSlot& slot, std::string_view keptText) {
    IniFile file = IniFile::Parse(keptText);
    SetProfileKeys(file, slot);
    return file.Text();
}

}  // namespace kerbo::data
