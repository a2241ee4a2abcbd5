/*
 * Keeps, for each saved track file, the player to tell if its write fails. SettledTrackSaves only
 * lists paths and leaves the records in place, because TellTrackSaveFailed still needs them to
 * find the player; ForgetTrackSaves comes last.
 */
#include "editor/save_outcome.h"

#include <map>

#include "editor/editor_ui.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::editor {
namespace {

// Path of the track file -> the player who saved it last. Module state,
// emptied by the module reset (plugin/module_reset.cpp).
std::map<std::string, int> awaited;

}  // namespace

void AwaitTrackSaveOutcome(int playerid, const std::string& path) { awaited[path] = playerid; }

std::vector<std::string> SettledTrackSaves(const platform::WriteBehindFileSystem& layer) {
    std::vector<std::string> settled;
    for (const auto& [path, playerid] : awaited) {
        if (!layer.HasPending(path)) settled.push_back(path);
    }
    return settled;
}

void TellTrackSaveFailed(const std::string& path) {
    const auto found = awaited.find(path);
    if (found == awaited.end()) return;
    Tell(found->second, "{00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留.");
    // Erased after the message, since the erase invalidates the iterator that gives the player id.
    // A second call for the path then tells nobody.
    awaited.erase(found);
}

void ForgetTrackSaves(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) awaited.erase(path);
}

void ForgetTrackSavesOfPlayer(int playerid) {
    std::erase_if(awaited, [playerid](const auto& entry) { return entry.second == playerid; });
}

void ResetTrackSaveOutcomes() { awaited.clear(); }

}  // namespace kerbo::editor
