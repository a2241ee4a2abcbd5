// What every editor dialog shares: the chat message, the dialog with the
// editor's buttons, and moving the builder to a place of the track.
#pragma once

#include <string>

#include "host/dialog_ids.h"

namespace kerbo::editor {

void Tell(int playerid, const char* message);
// The editor's dialogs all carry "确定" / "取消".
void ShowEditorDialog(int playerid, host::DialogId dialog, host::DialogStyle style,
                      const std::string& info);
// Into the track's interior and to the place; a driver goes with the
// vehicle, which is linked to the interior.
void MoveBuilderTo(int playerid, int interior, float x, float y, float z);
// Moves the builder (with the vehicle when driving), interior unchanged.
void MoveBuilderOnly(int playerid, float x, float y, float z);
// Floats as the editor's dialogs show them (6 decimals).
std::string Fixed6(float value);

}  // namespace kerbo::editor
