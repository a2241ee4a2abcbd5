// The plugin's life as the server drives it: Supports, Load, Unload,
// AmxLoad, AmxUnload and the per-tick call.
#pragma once

#include "abi/amx.h"

namespace kerbo::plugin {

inline constexpr const char* kInterfacePublic = "Kerbo_Interface_Function";

unsigned PluginSupports();
bool PluginLoad(void** data);
// Load's file work after the banner: the settings, kerbo's leftover
// temporary files, the write-behind writer and the tracks, with their
// console lines; false when the settings cannot be loaded.
bool LoadDataFiles();
void PluginUnload();
int PluginAmxLoad(abi::Amx* amx);
int PluginAmxUnload(abi::Amx* amx);
void PluginProcessTick();

}  // namespace kerbo::plugin
