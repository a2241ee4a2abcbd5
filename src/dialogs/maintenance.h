// Maintenance mode: while on, only game masters may start events.
#pragma once

namespace kerbo::dialogs {

extern bool maintenanceMode;

}  // namespace kerbo::dialogs
