/*
 * Loads a player's profile file into the slot through the store's sink and writes careers back to
 * the same path. Loading ends in one of three ways: a file that was read is handed on, a missing
 * one is made from the slot's fresh career, and an unreadable one is logged and not written. Both
 * directions refuse a name that is not a plain file name before building a path.
 */
#include "store/ini/profile_files.h"

#include <string>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "store/store.h"
#include "store/store_events.h"

namespace kerbo::store {
namespace {

void LogFailedSave(const std::string& path) {
    host::Log("    > Kerbo: Failed to save \"%s\".", path.c_str());
    host::LogFileFailureReason();
}

}  // namespace

// True only when a file was read; a newly made profile gives false too.
bool LoadProfileFromFile(int playerid, std::string_view playerName) {
    if (!data::IsPlayerSlotId(playerid)) return false;
    if (!data::IsPlainFileName(playerName)) {
        LogRefusedProfileName(playerid);
        return false;
    }
    const std::string path = data::ProfilePath(playerName);
    std::string text;
    switch (platform::Files().ReadFile(path, text)) {
        case platform::FileStatus::kOk: {
            data::Career career;
            data::ReadProfileText(text, path, career);
            Sink().Apply(ProfileArrived{playerid, std::move(career), false});
            return true;
        }
        case platform::FileStatus::kMissing:
            // Made now, as the fresh slot holds it: written at once.
            Sink().Apply(ProfileArrived{playerid, std::nullopt, true});
            // Asked after Apply, so the file gets what the slot then holds; a null career writes
            // nothing.
            if (const data::Career* made = Sink().SlotCareer(playerid)) {
                (void)SaveProfileToFile(playerName, *made);  // a failure is logged
            }
            return false;
        case platform::FileStatus::kError:
            break;
    }
    host::Log("    > Kerbo: Failed to read \"%s\", the profile won't be saved.", path.c_str());
    host::LogFileFailureReason();
    return false;
}

bool SaveProfileToFile(std::string_view playerName, const data::Career& career) {
    if (!data::IsPlainFileName(playerName)) return false;
    const std::string path = data::ProfilePath(playerName);
    if (data::WriteProfileFile(path, career)) return true;
    LogFailedSave(path);
    return false;
}

}  // namespace kerbo::store
