/*
 * Holds the one definition of the flag, off at start.
 */
#include "dialogs/maintenance.h"

namespace kerbo::dialogs {

bool maintenanceMode = false;

}  // namespace kerbo::dialogs
