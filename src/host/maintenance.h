// Maintenance mode: while on, only game masters may start events.
#pragma once

namespace kerbo::host {

extern bool maintenanceMode;

}  // namespace kerbo::host
