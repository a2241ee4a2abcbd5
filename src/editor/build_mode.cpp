/*
 * Runs a player's editor session as a chain of dialogs whose state lives on the player slot.
 * EnterBuildMode turns the session on and shows the create-or-edit choice; the name prompt then
 * fills slot.workingTrack, either fresh or copied from the catalogue, and hands over to the track
 * menu. Responses enter through OnEditorDialogResponse, which drops those that IsCurrent finds
 * without the working data they need and passes the rest to the handler for that dialog.
 * ResetEditor empties the state and must run before the choice is shown again, because the choice
 * is accepted only while no working track exists.
 */
#include "editor/build_mode.h"

#include <string>

#include "data/settings.h"
#include "data/track_catalogue.h"
#include "editor/checkpoint_editor.h"
#include "editor/editor_ui.h"
#include "editor/level_editor.h"
#include "editor/object_editor.h"
#include "editor/previews.h"
#include "editor/track_menu.h"
#include "editor/track_names.h"
#include "host/dialog_ids.h"
#include "host/natives.h"
#include "platform/number_text.h"

namespace kerbo::editor {
namespace {

constexpr int kCreateMode = 0;
constexpr int kEditMode = 1;

void ShowTrackNameInput(int playerid) {
    ShowEditorDialog(playerid, host::TrackNameInput, host::InputStyle, "请输入赛道名:");
}

// Asks again after a refused name. editorMode stays as it was, so the next answer takes the same
// create or edit branch.
void RefuseName(int playerid, const char* message) {
    Tell(playerid, message);
    ShowTrackNameInput(playerid);
}

// Gives the level list its full configured length at once, since the level editor offers no more
// lines than the track has entries.
data::Track NewTrack(int playerid, const std::string& name) {
    data::Track track;
    track.version = 2;
    track.name = name;
    track.Description = data::kNoneText;
    track.Designer = natives::PlayerName(playerid);
    track.Interior = natives::GetPlayerInterior(playerid);
    track.levelInfo.levels.resize(data::TrackLevelListSize());
    return track;
}

// Looks for the text as typed first, then works with the name without spaces: "My Track" is stored
// as "MyTrack", which is why the name is checked for a clash a second time. Nothing on the slot
// changes until every check has passed, and editBase stays empty for a new track.
void CreateTrack(int playerid, data::PlayerSlot& slot, const std::string& typed) {
    if (data::FindTrack(typed) != -1) {
        RefuseName(playerid, "{00EEEE} [赛车] 您指定的赛道已存在!");
        return;
    }
    const std::string name = platform::RemoveSpaces(typed);
    if (!IsAcceptableTrackName(name) || !data::IsValidTrackName(typed)) {
        RefuseName(playerid, "{00EEEE} [赛车] 您输入的赛道名不合法! 请遵守文件名命名约束.");
        return;
    }
    // Two tracks of one name would share one file.
    if (IsTrackNameTaken(name, "")) {
        RefuseName(playerid, "{00EEEE} [赛车] 您指定的赛道已存在!");
        return;
    }
    slot.workingTrack = NewTrack(playerid, name);
    ShowTrackMenu(playerid, slot);
}

// Takes two copies of the catalogue entry: workingTrack receives the edits, while editBase records
// the track as it was when opened. The -1 check comes first because TrackAt's result is
// dereferenced.
void EditTrack(int playerid, data::PlayerSlot& slot, const std::string& typed) {
    const int position = data::FindTrack(typed);
    if (position == -1) {
        RefuseName(playerid, "{00EEEE} [赛车] 您指定的赛道不存在!");
        return;
    }
    const data::Track& entry = *data::TrackAt(position);
    slot.workingTrackIndex = position;
    slot.workingTrack = entry;
    slot.editBase = entry;
    CreatePreviews(playerid, slot, entry.objects);
    ShowTrackMenu(playerid, slot);
}

// Cancelling here leaves build mode, whereas cancelling the name prompt returns to this choice.
// The flag is cleared here because ResetEditor does not touch it.
void OnBuildStart(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        slot.buildMode = false;
        ResetEditor(playerid);
        return;
    }
    // Only the two lines of the choice lead on; anything else is forged.
    if (listitem != kCreateMode && listitem != kEditMode) {
        ShowBuildStart(playerid);
        return;
    }
    slot.editorMode = listitem;
    ShowTrackNameInput(playerid);
}

void OnTrackNameInput(int playerid, data::PlayerSlot& slot, int response,
                      const std::string& typed) {
    if (response == 0) {
        ResetEditor(playerid);
        ShowBuildStart(playerid);
    } else if (slot.editorMode == kCreateMode) {
        CreateTrack(playerid, slot, typed);
    } else if (slot.editorMode == kEditMode) {
        EditTrack(playerid, slot, typed);
    }
}

// Which working copy a dialog answers to: without it the dialog can no
// longer be current.
bool IsCurrent(const data::PlayerSlot& slot, int dialogid) {
    switch (dialogid) {
        // A second answer to the name prompt would replace the track already being edited, so both
        // opening dialogs are refused once a working track exists.
        case host::BuildStart:
        case host::TrackNameInput:
            return !slot.workingTrack;  // choosing and naming come before it
        case host::TrackMenu:
        case host::TrackDescriptionInput:
        case host::TrackRenameInput:
        case host::ClearRankingsConfirm:
            return slot.workingTrack.has_value();
        case host::LevelInfoList:
        case host::LevelEntryInput:
        case host::FailedScoreFixInput:
            return slot.workingTrack && slot.workingLevels;
        case host::CheckpointList:
            return slot.workingTrack && slot.workingCheckpoints;
        // The handlers dereference the list and the edit buffer without a test of their own, so
        // both must be present here.
        case host::CheckpointMenu:
        case host::CheckpointValueInput:
            return slot.workingTrack && slot.workingCheckpoints && slot.editedCheckpoint;
        case host::ObjectList:
        case host::CatalogueAddList:
        case host::ModelIdInput:
            return slot.workingTrack && slot.workingObjects;
        case host::ObjectMenu:
        case host::ObjectValueInput:
        case host::CatalogueReplaceList:
            return slot.workingTrack && slot.workingObjects && slot.editedObject;
        default:
            return false;
    }
}

}  // namespace

// The reset has to come before the dialog: with a working track left from before, IsCurrent would
// drop the answer to the choice.
void EnterBuildMode(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (!slot) return;
    slot->buildMode = true;
    ResetEditor(playerid);
    ShowBuildStart(playerid);
}

bool IsAwaitingPosition(int playerid) {
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    return slot && slot->buildMode && IsAwaitingPosition(*slot);
}

// A call with no request pending changes nothing, because TakeBuilderPosition tests for one
// itself.
void ConfirmPosition(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot && slot->buildMode) TakeBuilderPosition(playerid, *slot);
}

void ResetEditor(int playerid) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (!slot) return;
    slot->awaitingPosition = false;
    slot->visualEdit = false;
    slot->editorMode = 0;
    slot->workingTrackIndex = 0;
    slot->levelIndex = 0;
    slot->editCheckpointIndex = 0;
    slot->editObjectIndex = 0;
    slot->checkpointField = data::CheckpointField::X;
    slot->objectField = data::ObjectField::X;
    slot->workingTrack.reset();
    slot->workingLevels.reset();
    slot->workingCheckpoints.reset();
    slot->editedCheckpoint.reset();
    slot->editedObject.reset();
    slot->workingObjects.reset();
    slot->editBase.reset();
    slot->topListCleared = false;
    DestroyPreviews(playerid, *slot);
}

void ShowBuildStart(int playerid) {
    natives::ShowPlayerDialog(playerid, host::BuildStart, host::ListStyle,
                              "创建一个新赛道\n编辑现有赛道", "确定", "取消");
}

void OnEditorDialogResponse(int playerid, int dialogid, int response, int listitem,
                            const char* inputtext) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (!slot || !slot->buildMode || !IsCurrent(*slot, dialogid)) return;
    // A null text becomes an empty one, since building a std::string from a null pointer is
    // undefined.
    const std::string text = inputtext ? inputtext : "";
    data::PlayerSlot& s = *slot;
    switch (dialogid) {
        case host::BuildStart:
            return OnBuildStart(playerid, s, response, listitem);
        case host::TrackNameInput:
            return OnTrackNameInput(playerid, s, response, text);
        case host::TrackMenu:
            return OnTrackMenu(playerid, s, response, listitem);
        case host::TrackDescriptionInput:
            return OnTrackDescriptionInput(playerid, s, response, text);
        case host::TrackRenameInput:
            return OnTrackRenameInput(playerid, s, response, text);
        case host::ClearRankingsConfirm:
            return OnClearRankingsConfirm(playerid, s, response);
        case host::LevelInfoList:
            return OnLevelInfoList(playerid, s, response, listitem);
        case host::LevelEntryInput:
            return OnLevelEntryInput(playerid, s, response, text);
        case host::FailedScoreFixInput:
            return OnFailedScoreFixInput(playerid, s, response, text);
        case host::CheckpointList:
            return OnCheckpointList(playerid, s, response, listitem);
        case host::CheckpointMenu:
            return OnCheckpointMenu(playerid, s, response, listitem);
        case host::CheckpointValueInput:
            return OnCheckpointValueInput(playerid, s, response, text);
        case host::ObjectList:
            return OnObjectList(playerid, s, response, listitem);
        case host::CatalogueAddList:
            return OnCatalogueAddList(playerid, s, response, listitem);
        case host::ModelIdInput:
            return OnModelIdInput(playerid, s, response, text);
        case host::CatalogueReplaceList:
            return OnCatalogueReplaceList(playerid, s, response, listitem);
        case host::ObjectMenu:
            return OnObjectMenu(playerid, s, response, listitem);
        case host::ObjectValueInput:
            return OnObjectValueInput(playerid, s, response, text);
        default:
            return;
    }
}

}  // namespace kerbo::editor
