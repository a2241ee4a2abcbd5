#include "dialogs/dialog_router.h"

namespace kerbo::dialogs {

int RouteDialogResponse(int /*playerid*/, int /*dialogid*/, int /*response*/, int /*listitem*/,
                        const char* /*inputtext*/) {
    return 0;
}

}  // namespace kerbo::dialogs
