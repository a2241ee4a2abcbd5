#include "dialogs/track_browser.h"

namespace kerbo::dialogs {

void OpenTrackBrowser(int /*playerid*/) {}

}  // namespace kerbo::dialogs
