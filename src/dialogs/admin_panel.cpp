#include "dialogs/admin_panel.h"

namespace kerbo::dialogs {

void ShowAdminPanel(int /*playerid*/) {}

}  // namespace kerbo::dialogs
