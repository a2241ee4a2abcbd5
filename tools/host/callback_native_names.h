// The callback natives every script's native table holds, bound only when
// the plugin registers them. Part of the world library, so that the unit
// tests hold it to the plugin's own table.
#pragma once

#include <string>
#include <vector>

namespace kerbo::hostsim {

// The callback natives, in the plugin's table order.
const std::vector<std::string>& CallbackNativeNames();

}  // namespace kerbo::hostsim
