/*
 * Defines the one maintenance switch, off when the module is loaded.
 */
#include "host/maintenance.h"

namespace kerbo::host {

bool maintenanceMode = false;

}  // namespace kerbo::host
