/*
 * Creates, replaces and destroys a player's preview objects and keeps their ids in raceObjects, in
 * the order of the objects they show. Access by index goes through HasPreview first, and each
 * change to an object on the server is matched in the list, so an entry does not keep the id of an
 * object destroyed here.
 */
#include "editor/previews.h"

#include "host/natives.h"

namespace kerbo::editor {
namespace {

int CreatePreview(int playerid, const data::TrackObject& o) {
    return natives::CreatePlayerObject(playerid, o.modelId, o.x, o.y, o.z, o.rx, o.ry, o.rz,
                                       o.drawDistance);
}

bool HasPreview(const data::PlayerSlot& slot, std::int32_t index) {
    // With two previews, indexes 0 and 1 pass, while -1 and 2 do not.
    return index >= 0 && static_cast<std::size_t>(index) < slot.raceObjects.size();
}

}  // namespace

std::optional<int> PreviewId(const data::PlayerSlot& slot, std::int32_t index) {
    if (!HasPreview(slot, index)) return std::nullopt;
    return slot.raceObjects[static_cast<std::size_t>(index)];
}

void CreatePreviews(int playerid, data::PlayerSlot& slot,
                    const std::vector<data::TrackObject>& objects) {
    for (const data::TrackObject& object : objects) AddPreview(playerid, slot, object);
}

int AddPreview(int playerid, data::PlayerSlot& slot, const data::TrackObject& object) {
    const int id = CreatePreview(playerid, object);
    slot.raceObjects.push_back(id);
    return id;
}

bool RebuildPreview(int playerid, data::PlayerSlot& slot, std::int32_t index,
                    const data::TrackObject& object) {
    if (!HasPreview(slot, index)) return false;
    // A reference, so that the new id, which may differ from the old one, replaces it in the list.
    int& id = slot.raceObjects[static_cast<std::size_t>(index)];
    natives::DestroyPlayerObject(playerid, id);
    id = CreatePreview(playerid, object);
    return true;
}

bool RemovePreview(int playerid, data::PlayerSlot& slot, std::int32_t index) {
    if (!HasPreview(slot, index)) return false;
    // Destroyed before the erase, because the id is read from the entry that the erase removes.
    natives::DestroyPlayerObject(playerid, slot.raceObjects[static_cast<std::size_t>(index)]);
    slot.raceObjects.erase(slot.raceObjects.begin() + index);
    return true;
}

void DestroyPreviews(int playerid, data::PlayerSlot& slot) {
    for (int id : slot.raceObjects) natives::DestroyPlayerObject(playerid, id);
    slot.raceObjects.clear();
}

void ResyncPreviews(int playerid, data::PlayerSlot& slot,
                    const std::vector<data::TrackObject>& objects) {
    DestroyPreviews(playerid, slot);
    CreatePreviews(playerid, slot, objects);
}

}  // namespace kerbo::editor
