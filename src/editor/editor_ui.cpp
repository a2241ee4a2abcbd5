/*
 * Wraps the host calls shared by the editor's dialogs: a chat line, a dialog with fixed buttons,
 * number text, and two ways of moving the builder, which differ in whether the interior changes
 * too.
 */
#include "editor/editor_ui.h"

#include "data/ini_lists.h"
#include "host/natives.h"

namespace kerbo::editor {

void Tell(int playerid, const char* message) { natives::SendClientMessage(playerid, message); }

void ShowEditorDialog(int playerid, host::DialogId dialog, host::DialogStyle style,
                      const std::string& info) {
    natives::ShowPlayerDialog(playerid, dialog, style, info.c_str(), "确定", "取消");
}

void MoveBuilderTo(int playerid, int interior, float x, float y, float z) {
    natives::SetPlayerInterior(playerid, interior);
    if (natives::IsPlayerInAnyVehicle(playerid) != 0) {
        const int vehicle = natives::GetPlayerVehicleID(playerid);
        // The vehicle is moved instead of the player, because SetPlayerPos would take a driver out
        // of it; linking it keeps both in one interior.
        natives::SetVehiclePos(vehicle, x, y, z);
        natives::LinkVehicleToInterior(vehicle, interior);
    } else {
        natives::SetPlayerPos(playerid, x, y, z);
    }
}

void MoveBuilderOnly(int playerid, float x, float y, float z) {
    if (natives::IsPlayerInAnyVehicle(playerid) != 0) {
        natives::SetVehiclePos(natives::GetPlayerVehicleID(playerid), x, y, z);
    } else {
        natives::SetPlayerPos(playerid, x, y, z);
    }
}

std::string Fixed6(float value) { return data::FormatFixed(value, 6); }

}  // namespace kerbo::editor
