#include "commands/command_views.h"

namespace kerbo::commands {

void ShowEventList(int /*playerid*/) {}

void ShowCareerView(int /*playerid*/, int /*subjectid*/) {}

void ShowTrackView(int /*playerid*/, int /*trackIndex*/) {}

void OpenTrackBrowser(int /*playerid*/) {}

void OpenAdminPanel(int /*playerid*/) {}

void EnterBuildMode(int /*playerid*/) {}

// No editor asks for positions yet.
bool IsAwaitingPosition(int /*playerid*/) { return false; }

void ConfirmPosition(int /*playerid*/) {}

}  // namespace kerbo::commands
