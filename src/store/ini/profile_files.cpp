#include "store/ini/profile_files.h"

#include <string>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "store/store.h"

namespace kerbo::store {
namespace {

data::PlayerSlot& SlotOf(int playerid) {
    return data::PlayerSlotTable[static_cast<std::size_t>(playerid)];
}

void LogFailedSave(const std::string& path) {
    host::Log("    > Kerbo: Failed to save \"%s\".", path.c_str());
    host::LogFileFailureReason();
}

}  // namespace

bool LoadProfileFromFile(int playerid, std::string_view playerName) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    if (!data::IsPlainFileName(playerName)) {
        LogRefusedProfileName(playerid);
        return false;
    }
    const std::string path = data::ProfilePath(playerName);
    data::PlayerSlot& slot = SlotOf(playerid);
    std::string text;
    switch (platform::Files().ReadFile(path, text)) {
        case platform::FileStatus::kOk:
            data::ReadProfileText(text, path, slot);
            slot.profileLoaded = true;
            return true;
        case platform::FileStatus::kMissing:
            SendFirstUseMessage(playerid);
            slot.profileLoaded = true;
            (void)SaveProfileToFile(playerid, playerName);  // a failure is logged
            return false;
        case platform::FileStatus::kError:
            break;
    }
    host::Log("    > Kerbo: Failed to read \"%s\", the profile won't be saved.", path.c_str());
    host::LogFileFailureReason();
    return false;
}

bool SaveProfileToFile(int playerid, std::string_view playerName) {
    if (!data::IsPlayerSlotId(playerid) || !data::IsPlainFileName(playerName)) return false;
    if (!SlotOf(playerid).profileLoaded) return false;
    const std::string path = data::ProfilePath(playerName);
    if (data::WriteProfileFile(path, SlotOf(playerid))) return true;
    LogFailedSave(path);
    return false;
}

}  // namespace kerbo::store
