// The object editor: places, moves, rotates, re-models and deletes the
// working track's objects on its own working list and a one-object edit
// buffer, with the server's in-game edit tool for positions. The previews
// follow every change (previews.h).
#pragma once

#include <string>

#include "data/player_slot.h"
#include "host/dialog_ids.h"

namespace kerbo::editor {

// Track menu line 5: a working list from the working track.
void OpenObjectEditor(int playerid, data::PlayerSlot& slot);
// Frees the working list and the edit buffer; an in-game edit ends with the
// buffer it belongs to.
void CloseObjectEditor(data::PlayerSlot& slot);
void FreeEditedObject(data::PlayerSlot& slot);

void ShowObjectList(int playerid, const data::PlayerSlot& slot);
void ShowObjectMenu(int playerid, const data::PlayerSlot& slot);
void ShowObjectValueInput(int playerid, const data::PlayerSlot& slot);
// `dialog` is CatalogueAddList or CatalogueReplaceList.
void ShowObjectCatalogue(int playerid, host::DialogId dialog);

// Handlers; the caller has checked that the working list (and for the menu,
// the value input and the replace list the edit buffer) exists.
void OnObjectList(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnCatalogueAddList(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnModelIdInput(int playerid, data::PlayerSlot& slot, int response,
                    const std::string& inputtext);
void OnCatalogueReplaceList(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnObjectMenu(int playerid, data::PlayerSlot& slot, int response, int listitem);
void OnObjectValueInput(int playerid, data::PlayerSlot& slot, int response,
                        const std::string& inputtext);

struct ObjectEdit {
    bool playerObject;
    int response;  // 0 cancelled, 1 finished, others: still editing
    float x, y, z, rx, ry, rz;
};
// The server's in-game edit result; always 1. Results that belong to no
// edit started here are ignored.
int OnObjectEditResult(int playerid, const ObjectEdit& edit);

}  // namespace kerbo::editor
