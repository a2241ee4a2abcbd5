// The builder's preview objects: one per-player object for each object of
// the working track, `PlayerSlot.raceObjects` entry i showing object i.
// Every change goes through here, so that no id past the end of the list is
// ever used.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/player_slot.h"

namespace kerbo::editor {

// The preview id at an index, or none.
std::optional<int> PreviewId(const data::PlayerSlot& slot, std::int32_t index);

// Appends one preview per object, in order.
void CreatePreviews(int playerid, data::PlayerSlot& slot,
                    const std::vector<data::TrackObject>& objects);
// Appends one preview and gives its id.
int AddPreview(int playerid, data::PlayerSlot& slot, const data::TrackObject& object);
// Destroys the preview at the index and creates it anew from `object`, at
// the same place of the list. False without a preview there.
bool RebuildPreview(int playerid, data::PlayerSlot& slot, std::int32_t index,
                    const data::TrackObject& object);
// Destroys the preview at the index; later ids move up.
bool RemovePreview(int playerid, data::PlayerSlot& slot, std::int32_t index);
// Destroys every preview, in list order, and empties the list.
void DestroyPreviews(int playerid, data::PlayerSlot& slot);
// Back in step with `objects`: all previews made anew.
void ResyncPreviews(int playerid, data::PlayerSlot& slot,
                    const std::vector<data::TrackObject>& objects);

}  // namespace kerbo::editor
