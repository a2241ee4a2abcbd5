// The plugin's life as the server drives it: Supports, Load, Unload,
// AmxLoad, AmxUnload and the per-tick call.
#pragma once

#include "abi/amx.h"

namespace kerbo::plugin {

inline constexpr const char* kInterfacePublic = "Kerbo_Interface_Function";

unsigned PluginSupports();
bool PluginLoad(void** data);
void PluginUnload();
int PluginAmxLoad(abi::Amx* amx);
int PluginAmxUnload(abi::Amx* amx);
void PluginProcessTick();

}  // namespace kerbo::plugin
