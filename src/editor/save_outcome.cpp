/*
 * Remembers which player last saved each track, so that a write failing later can still be
 * reported to that player. File saves are polled: the settled paths are collected, failures told,
 * then the records forgotten. Stored saves have no such poll and stay until a failure is told, the
 * player leaves or the module is reset.
 */
#include "editor/save_outcome.h"

#include <map>

#include "editor/editor_ui.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::editor {
namespace {

struct AwaitedSaves {
    std::map<std::string, int> files;   // path of the track file -> who saved it last
    std::map<std::string, int> tracks;  // track name -> who saved it last (database store)
};

// Module state, emptied by the module reset (plugin/module_reset.cpp).
AwaitedSaves awaited;

// Erasing the record means one save's failure is told once; a key nobody awaits is ignored.
void TellFailed(std::map<std::string, int>& saves, const std::string& key) {
    const auto found = saves.find(key);
    if (found == saves.end()) return;
    Tell(found->second, "{00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留.");
    saves.erase(found);
}

}  // namespace

void AwaitTrackSaveOutcome(int playerid, const std::string& path) {
    // Overwrites an earlier saver: if player 3 and then player 5 save this path, only 5 is told.
    awaited.files[path] = playerid;
}

void AwaitStoredTrackSave(int playerid, const std::string& name) {
    awaited.tracks[name] = playerid;
}

std::vector<std::string> SettledTrackSaves(const platform::WriteBehindFileSystem& layer) {
    std::vector<std::string> settled;
    for (const auto& [path, playerid] : awaited.files) {
        if (!layer.HasPending(path)) settled.push_back(path);
    }
    return settled;
}

void TellTrackSaveFailed(const std::string& path) { TellFailed(awaited.files, path); }

void TellStoredTrackSaveFailed(const std::string& name) { TellFailed(awaited.tracks, name); }

// A path whose failure was already told is gone from the map, and erasing it again does nothing.
void ForgetTrackSaves(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) awaited.files.erase(path);
}

void ForgetTrackSavesOfPlayer(int playerid) {
    const auto of = [playerid](const auto& entry) { return entry.second == playerid; };
    std::erase_if(awaited.files, of);
    std::erase_if(awaited.tracks, of);
}

void ResetTrackSaveOutcomes() { awaited = {}; }

}  // namespace kerbo::editor
