/*
 * Runs the dialogs that add, change and delete a track's objects, in three layers: a buffer for
 * one object, the working list, and the working track. Dialog values and in-game edits change the
 * buffer and its preview; the object menu's save line writes the buffer to the list, and the
 * list's save line copies the list to the track. A new object enters the list at once. The buffer,
 * its list entry and its preview share one index, so entries and previews must be added and
 * removed together.
 */
#include "editor/object_editor.h"

#include <cmath>

#include "data/ini_lists.h"
#include "editor/editor_ui.h"
#include "editor/object_catalogue.h"
#include "editor/previews.h"
#include "editor/track_menu.h"
#include "editor/typed_numbers.h"
#include "editor/working_list.h"
#include "host/natives.h"
#include "platform/number_text.h"

namespace kerbo::editor {
namespace {

using data::ObjectField;
using data::TrackObject;

constexpr float kNewObjectDrawDistance = 300.0f;
constexpr int kListSaveLine = 1;
constexpr int kListAddLine = 2;
constexpr int kListFirstObjectLine = 3;

constexpr const char* kValueFormatMessage = "{00EEEE} [赛车] 您输入的数据格式不正确! 只能为浮点数.";
constexpr const char* kModelFormatMessage = "{00EEEE} [赛车] 您输入的模型ID格式不正确! 只能为整数.";

const char* FieldName(ObjectField field) {
    switch (field) {
        case ObjectField::X:
            return "X";
        case ObjectField::Y:
            return "Y";
        case ObjectField::Z:
            return "Z";
        case ObjectField::RotX:
            return "旋转 X";
        case ObjectField::RotY:
            return "旋转 Y";
        case ObjectField::RotZ:
            return "旋转 Z";
        case ObjectField::DrawDistance:
            return "绘制距离";
    }
    return "X";
}

// Gives a reference into `o`, so one mapping serves both to read a field for the value input and
// to assign it in OnObjectValueInput. An unlisted value falls back to x, as FieldName falls back
// to "X".
float& FieldOf(TrackObject& o, ObjectField field) {
    switch (field) {
        case ObjectField::Y:
            return o.y;
        case ObjectField::Z:
            return o.z;
        case ObjectField::RotX:
            return o.rx;
        case ObjectField::RotY:
            return o.ry;
        case ObjectField::RotZ:
            return o.rz;
        case ObjectField::DrawDistance:
            return o.drawDistance;
        case ObjectField::X:
            break;
    }
    return o.x;
}

// Starts the in-game edit of the edited object's preview.
void StartVisualEdit(int playerid, data::PlayerSlot& slot) {
    // Without a preview there is nothing to drag, so visualEdit is not set; OnObjectEditResult
    // ignores results while that flag is false.
    const std::optional<int> preview = PreviewId(slot, slot.editObjectIndex);
    if (!preview) return;
    natives::EditPlayerObject(playerid, *preview);
    slot.visualEdit = true;
}

// Places the object at the player's position and starts the in-game edit on it at once. The new
// index is the list's size before the append: with four objects it is 4. The preview is appended
// as well, so the index fits both lists if they were equally long before, and StartVisualEdit can
// find the preview only after AddPreview.
void AddObject(int playerid, data::PlayerSlot& slot, std::int32_t modelId) {
    TrackObject fresh;
    fresh.modelId = modelId;
    fresh.drawDistance = kNewObjectDrawDistance;
    natives::GetPlayerPos(playerid, fresh.x, fresh.y, fresh.z);
    slot.editObjectIndex = static_cast<std::int32_t>(slot.workingObjects->elements.size());
    slot.editedObject = fresh;
    AddPreview(playerid, slot, fresh);
    AppendEntry(*slot.workingObjects, fresh);
    StartVisualEdit(playerid, slot);
    Tell(playerid,
         "{00EEEE} [赛车] 当您调整好Object后, 单击Object上的保存图标, 按 ESC 取消编辑, 按住 "
         "空格键 调整视角. ");
}

// The buffer gets a copy of the entry, so later changes leave the list alone until the object
// menu's save line. The caller has checked the index against the list.
void PickObject(int playerid, data::PlayerSlot& slot, int index) {
    FreeEditedObject(slot);
    const TrackObject& picked = slot.workingObjects->elements[static_cast<std::size_t>(index)];
    slot.editObjectIndex = index;
    slot.editedObject = picked;
    const int interior = slot.workingTrack ? slot.workingTrack->Interior : 0;
    MoveBuilderTo(playerid, interior, picked.x, picked.y, picked.z);
    ShowObjectMenu(playerid, slot);
}

// The edited object's preview at the buffer's position and rotation.
void PlacePreview(int playerid, const data::PlayerSlot& slot, const TrackObject& o) {
    // Moves the existing object instead of making a new one, so its id stays the same. That covers
    // position and rotation only; a new model or draw distance needs RebuildPreview.
    const std::optional<int> preview = PreviewId(slot, slot.editObjectIndex);
    if (!preview) return;
    natives::SetPlayerObjectPos(playerid, *preview, o.x, o.y, o.z);
    natives::SetPlayerObjectRot(playerid, *preview, o.rx, o.ry, o.rz);
}

bool AllFinite(const ObjectEdit& e) {
    return std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) && std::isfinite(e.rx) &&
           std::isfinite(e.ry) && std::isfinite(e.rz);
}

}  // namespace

void OpenObjectEditor(int playerid, data::PlayerSlot& slot) {
    CloseObjectEditor(slot);
    const data::Track& track = *slot.workingTrack;
    slot.workingObjects = OpenWorkingList(track.objectCount, track.objects);
    // A forged response may have left previews that the track does not have.
    if (slot.raceObjects.size() != track.objects.size()) {
        ResyncPreviews(playerid, slot, track.objects);
    }
    ShowObjectList(playerid, slot);
}

void FreeEditedObject(data::PlayerSlot& slot) {
    slot.editedObject.reset();
    slot.visualEdit = false;
}

// The buffer goes with the list, because its index has meaning only against that list. Previews
// and working track are left as they are, so a caller that discards edits must resync the previews
// itself, as OnObjectList does.
void CloseObjectEditor(data::PlayerSlot& slot) {
    FreeEditedObject(slot);
    slot.workingObjects.reset();
}

void ShowObjectList(int playerid, const data::PlayerSlot& slot) {
    const std::size_t count = slot.workingObjects->elements.size();
    std::string info = "Object总数: {00EEEE}" + std::to_string(count) + "\n" +
                       "{FFFFFF}保存Object信息\n添加一个Object\n";
    for (std::size_t n = 1; n <= count; ++n) info += "{00EEEE}Object " + std::to_string(n) + "\n";
    ShowEditorDialog(playerid, host::ObjectList, host::ListStyle, info);
}

void ShowObjectMenu(int playerid, const data::PlayerSlot& slot) {
    const TrackObject& o = *slot.editedObject;
    const std::string info =
        "当前第 " + std::to_string(slot.editObjectIndex + 1) +
        " 个Object(双击下列项修改对应数值):\n" + "{FFFFFF}模型 ID: {00EEEE}" +
        std::to_string(o.modelId) + "\n" + "{FFFFFF}X: {00EEEE}" + Fixed6(o.x) + "\n" +
        "{FFFFFF}Y: {00EEEE}" + Fixed6(o.y) + "\n" + "{FFFFFF}Z: {00EEEE}" + Fixed6(o.z) + "\n" +
        "{FFFFFF}旋转 X: {00EEEE}" + Fixed6(o.rx) + "\n" + "{FFFFFF}旋转 Y: {00EEEE}" +
        Fixed6(o.ry) + "\n" + "{FFFFFF}旋转 Z: {00EEEE}" + Fixed6(o.rz) + "\n" +
        "{FFFFFF}绘制距离: {00EEEE}" + Fixed6(o.drawDistance) + "\n" +
        "{FFFFFF}编辑Object坐标(可视化编辑模式)\n" + "{FFFFFF}删除Object\n保存Object";
    ShowEditorDialog(playerid, host::ObjectMenu, host::ListStyle, info);
}

void ShowObjectValueInput(int playerid, const data::PlayerSlot& slot) {
    // A copy, because FieldOf needs a mutable object and the slot is const here.
    TrackObject o = *slot.editedObject;
    const char* name = FieldName(slot.objectField);
    const std::string info = std::string("请输入新的 ") + name +
                             " 值:点击\"{00EEEE}取消{FFFFFF}\"放弃编辑.\n \n" + "当前的 " + name +
                             " 值为: {00EEEE}" + Fixed6(FieldOf(o, slot.objectField));
    ShowEditorDialog(playerid, host::ObjectValueInput, host::InputStyle, info);
}

void ShowObjectCatalogue(int playerid, host::DialogId dialog) {
    ShowEditorDialog(playerid, dialog, host::ListStyle, ObjectCatalogueText());
}

void OnObjectList(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    auto& list = *slot.workingObjects;
    if (response == 0) {
        CloseObjectEditor(slot);
        // The edits may have added, removed or moved previews: show the
        // working track's objects again, one preview each.
        ResyncPreviews(playerid, slot, slot.workingTrack->objects);
        ShowTrackMenu(playerid, slot);
        return;
    }
    const auto count = static_cast<int>(list.elements.size());
    if (listitem == kListSaveLine) {
        // The copy must come before CloseObjectEditor, which frees the list that `list` refers to.
        CopyBack(list, slot.workingTrack->objectCount, slot.workingTrack->objects);
        CloseObjectEditor(slot);
        ShowTrackMenu(playerid, slot);
    } else if (listitem == kListAddLine) {
        ShowObjectCatalogue(playerid, host::CatalogueAddList);
    } else if (listitem >= kListFirstObjectLine && listitem - kListFirstObjectLine < count) {
        PickObject(playerid, slot, listitem - kListFirstObjectLine);
    } else {
        ShowObjectList(playerid, slot);
    }
}

void OnCatalogueAddList(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        ShowObjectList(playerid, slot);
    } else if (listitem >= 1 && listitem <= kCatalogueRows) {
        FreeEditedObject(slot);
        AddObject(
            playerid, slot,
            data::FieldToInt(ObjectCatalogue[static_cast<std::size_t>(listitem - 1)].modelId));
    } else {
        ShowObjectCatalogue(playerid, host::CatalogueAddList);
    }
}

void OnModelIdInput(int playerid, data::PlayerSlot& slot, int response,
                    const std::string& inputtext) {
    if (response == 0) {
        ShowObjectList(playerid, slot);
        return;
    }
    const std::optional<std::int32_t> model = TypedInt(platform::RemoveSpaces(inputtext), false);
    if (!model) {
        Tell(playerid, kModelFormatMessage);
        ShowEditorDialog(playerid, host::ModelIdInput, host::InputStyle,
                         "请输入模型 ID: (请保证ID有效, 以免crash)");
        return;
    }
    FreeEditedObject(slot);
    AddObject(playerid, slot, *model);
}

void OnCatalogueReplaceList(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        ShowObjectMenu(playerid, slot);
    } else if (listitem >= 1 && listitem <= kCatalogueRows) {
        slot.editedObject->modelId =
            data::FieldToInt(ObjectCatalogue[static_cast<std::size_t>(listitem - 1)].modelId);
        RebuildPreview(playerid, slot, slot.editObjectIndex, *slot.editedObject);
        ShowObjectMenu(playerid, slot);
    } else {
        ShowObjectCatalogue(playerid, host::CatalogueReplaceList);
    }
}

void OnObjectMenu(int playerid, data::PlayerSlot& slot, int response, int listitem) {
    if (response == 0) {
        FreeEditedObject(slot);
        ShowObjectList(playerid, slot);
        return;
    }
    switch (listitem) {
        case 1:
            ShowObjectCatalogue(playerid, host::CatalogueReplaceList);
            return;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            slot.objectField = static_cast<ObjectField>(listitem - 2);
            ShowObjectValueInput(playerid, slot);
            return;
        case 9:
            StartVisualEdit(playerid, slot);
            Tell(playerid,
                 "{00EEEE} [赛车] 请您移动到合适的位置后, 点击Object上的保存图标, 按 ESC "
                 "键取消编辑, 按住 空格键 调整视角.");
            return;
        case 10:
            // The preview goes only if the entry did; otherwise the later ids would move up
            // against the list. Deleting index 1 of three brings the preview of index 2 to index
            // 1.
            if (RemoveEntry(*slot.workingObjects, slot.editObjectIndex)) {
                RemovePreview(playerid, slot, slot.editObjectIndex);
            }
            FreeEditedObject(slot);
            ShowObjectList(playerid, slot);
            return;
        case 11:
            // Must come before FreeEditedObject, which empties the buffer that is written to the
            // list here.
            ReplaceEntry(*slot.workingObjects, slot.editObjectIndex, *slot.editedObject);
            FreeEditedObject(slot);
            ShowObjectList(playerid, slot);
            return;
        default:
            ShowObjectMenu(playerid, slot);
    }
}

void OnObjectValueInput(int playerid, data::PlayerSlot& slot, int response,
                        const std::string& inputtext) {
    if (response == 0) {
        ShowObjectMenu(playerid, slot);
        return;
    }
    const std::optional<float> value = TypedFloat(platform::RemoveSpaces(inputtext), true);
    if (!value) {
        Tell(playerid, kValueFormatMessage);
        ShowObjectValueInput(playerid, slot);
        return;
    }
    FieldOf(*slot.editedObject, slot.objectField) = *value;
    // Made anew rather than moved, since the changed field may be the draw distance, which
    // PlacePreview does not set.
    RebuildPreview(playerid, slot, slot.editObjectIndex, *slot.editedObject);
    ShowObjectMenu(playerid, slot);
}

int OnObjectEditResult(int playerid, const ObjectEdit& edit) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    // The tests run left to right, so the slot is known to exist before its fields are read.
    // visualEdit lets through only results of an edit that StartVisualEdit began and nothing has
    // ended since.
    if (!edit.playerObject || !slot || !slot->buildMode || !slot->visualEdit ||
        !slot->editedObject) {
        return 1;
    }
    // A result the server could not have meant (not all six values finite)
    // is a cancelled edit: nothing of it may reach the buffer or a file.
    const int response = edit.response == 1 && !AllFinite(edit) ? 0 : edit.response;
    TrackObject& edited = *slot->editedObject;
    if (response == 0) {
        // Only a finished edit writes its values to the buffer, so the buffer still holds the
        // place to put the preview back to.
        PlacePreview(playerid, *slot, edited);
        Tell(playerid, "{00EEEE} [赛车] 已取消编辑.");
    } else if (response == 1) {
        edited.x = edit.x;
        edited.y = edit.y;
        edited.z = edit.z;
        edited.rx = edit.rx;
        edited.ry = edit.ry;
        edited.rz = edit.rz;
        // The server leaves a finished edit's object where it was.
        PlacePreview(playerid, *slot, edited);
        Tell(playerid, "{00EEEE} [赛车] 坐标已保存.");
    } else {
        // Still editing: visualEdit stays set, so that the closing result is accepted when it
        // comes.
        return 1;
    }
    slot->visualEdit = false;
    ShowObjectMenu(playerid, *slot);
    return 1;
}

}  // namespace kerbo::editor
