// The help dialog: one list line per command; the dialog router maps a
// chosen line back to its command.
#pragma once

namespace kerbo::commands {

// The dialog's info text (sixteen list lines, GBK).
const char* HelpMenuText();
void ShowHelpMenu(int playerid);

}  // namespace kerbo::commands
