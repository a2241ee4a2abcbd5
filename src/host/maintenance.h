// Maintenance mode: while on, only game masters may start events.
#pragma once

namespace kerbo::host {

// Off again at every module reset (plugin/module_reset.cpp).
extern bool maintenanceMode;

}  // namespace kerbo::host
