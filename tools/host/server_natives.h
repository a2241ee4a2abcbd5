// The 42 server natives the plugin calls, implemented over the simulated
// world, and their trace.
#pragma once

#include <vector>

#include "abi/amx.h"

namespace kerbo::hostsim {

// Name and function of each server native, in the plugin's table order.
const std::vector<abi::NativeInfo>& ServerNatives();

// While on, every call of a server native prints a trace line.
void SetNativeTrace(bool on);

}  // namespace kerbo::hostsim
