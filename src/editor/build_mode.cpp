#include "editor/build_mode.h"

namespace kerbo::editor {

void EnterBuildMode(int /*playerid*/) {}

bool IsAwaitingPosition(int /*playerid*/) { return false; }

void ConfirmPosition(int /*playerid*/) {}

void ResetEditor(int /*playerid*/) {}

void OnEditorDialogResponse(int /*playerid*/, int /*dialogid*/, int /*response*/, int /*listitem*/,
                            const char* /*inputtext*/) {}

}  // namespace kerbo::editor
