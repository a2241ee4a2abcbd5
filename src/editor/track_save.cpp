#include "editor/track_save.h"

#include <algorithm>

#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "editor/build_mode.h"
#include "editor/editor_ui.h"
#include "editor/save_outcome.h"
#include "editor/track_menu.h"
#include "editor/track_names.h"
#include "host/log.h"
#include "host/natives.h"
#include "platform/file_system.h"
#include "platform/write_behind_file_system.h"
#include "store/store.h"

namespace kerbo::editor {
namespace {

using data::Track;

bool SameCheckpoints(const std::vector<data::Checkpoint>& a,
                     const std::vector<data::Checkpoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z && p.size == q.size;
    });
}

bool SameObjects(const std::vector<data::TrackObject>& a, const std::vector<data::TrackObject>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
        return p.modelId == q.modelId && p.x == q.x && p.y == q.y && p.z == q.z && p.rx == q.rx &&
               p.ry == q.ry && p.rz == q.rz && p.drawDistance == q.drawDistance;
    });
}

// Only the levels a file holds: a reload of the file drops the rest.
bool SameLevels(const data::LevelInfo& a, const data::LevelInfo& b) {
    const std::size_t count = data::TrackLevelListSize();
    const std::size_t na = std::min(count, a.levels.size());
    const std::size_t nb = std::min(count, b.levels.size());
    if (na != nb || a.FailedScoreFix != b.FailedScoreFix) return false;
    for (std::size_t i = 0; i < na; ++i) {
        if (a.levels[i].score != b.levels[i].score ||
            a.levels[i].timeLimit != b.levels[i].timeLimit) {
            return false;
        }
    }
    return true;
}

// A settings reload may have raised the level count since the edit began:
// the file gets the new levels (without time limit or score), so that it
// reads back.
void FillLevels(Track& track) {
    if (track.levelInfo.levels.size() < data::TrackLevelListSize()) {
        track.levelInfo.levels.resize(data::TrackLevelListSize());
    }
}

void RefuseSave(int playerid, const data::PlayerSlot& slot, const char* message) {
    Tell(playerid, message);
    ShowTrackMenu(playerid, slot);
}

// Editor mode 0: a new catalogue entry and its file.
bool SaveNewTrack(const Track& track) {
    data::AppendTrack(track);
    if (store::SaveTrack(track.name, store::TrackChange::kEdited)) return true;
    data::RemoveTrackAt(data::TrackCount() - 1);
    return false;
}

// Editor mode 1: the entry at `position` becomes `track`, its file moved
// first when renamed, then written over. A failed write that shows at once
// puts the entry and the file's name back; one the write-behind layer meets
// later leaves the track under its new name with its old content.
bool SaveEditedTrack(int position, const Track& track, store::TrackChange change) {
    const Track previous = *data::TrackAt(position);
    const bool renamed = previous.name != track.name;
    if (renamed && !store::MoveTrack(previous.name, track.name)) return false;
    data::ReplaceTrack(position, track);
    if (store::SaveTrack(track.name, change)) return true;
    Track onDisk = previous;
    if (renamed && !store::MoveTrack(track.name, previous.name)) onDisk.name = track.name;
    data::ReplaceTrack(position, onDisk);
    return false;
}

}  // namespace

std::string EditedTrackOwnName(const data::PlayerSlot& slot) {
    return slot.editorMode == 1 && slot.editBase ? slot.editBase->name : std::string();
}

bool SameEditedContent(const Track& a, const Track& b) {
    return a.name == b.name && a.Description == b.Description && a.Designer == b.Designer &&
           a.Interior == b.Interior && a.checkpointCount == b.checkpointCount &&
           SameCheckpoints(a.checkpoints, b.checkpoints) && a.objectCount == b.objectCount &&
           SameObjects(a.objects, b.objects) && SameLevels(a.levelInfo, b.levelInfo);
}

void SaveWorkingTrack(int playerid, data::PlayerSlot& slot) {
    Track& working = *slot.workingTrack;
    if (working.checkpoints.size() < 2) {
        RefuseSave(
            playerid, slot,
            "{00EEEE} [赛车] 一个赛道应当至少有2个Checkpoint, 请添加Checkpoint后再保存赛道!");
        return;
    }
    working.Interior = natives::GetPlayerInterior(playerid);
    // Another builder may have taken the name since it was typed.
    if (IsTrackNameTaken(working.name, EditedTrackOwnName(slot))) {
        RefuseSave(playerid, slot, "{00EEEE} [赛车] 您指定的赛道已存在!");
        return;
    }
    Track saved = working;
    FillLevels(saved);

    bool written = false;
    if (slot.editorMode == 1) {
        const int position = slot.editBase ? data::FindTrack(slot.editBase->name) : -1;
        const Track* live = data::TrackAt(position);
        if (live == nullptr || !SameEditedContent(*live, *slot.editBase)) {
            RefuseSave(playerid, slot,
                       "{00EEEE} [赛车] 该赛道在您编辑期间已被其他人修改或重命名, 无法保存!");
            return;
        }
        // What events recorded meanwhile stays, unless this edit cleared it.
        saved.PlayCount = live->PlayCount;
        if (!slot.topListCleared) saved.topList = live->topList;
        slot.workingTrackIndex = position;
        written = SaveEditedTrack(position, saved,
                                  slot.topListCleared ? store::TrackChange::kEditedTopCleared
                                                      : store::TrackChange::kEdited);
    } else {
        written = SaveNewTrack(saved);
    }
    if (!written || !store::LoadTrackByName(saved.name)) {
        RefuseSave(playerid, slot, "{00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留.");
        return;
    }
    if (platform::ActiveWriteBehind() != nullptr) {
        AwaitTrackSaveOutcome(playerid, data::TrackFilePath(saved.name));
    }
    AwaitStoredTrackSave(playerid, saved.name);
    Tell(playerid, "{00EEEE} [赛车] 赛道已保存.");
    slot.buildMode = false;
    ResetEditor(playerid);
}

}  // namespace kerbo::editor
