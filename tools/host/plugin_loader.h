// Loads the plugin module as the server does and calls its exports.
#pragma once

#include <string>

#include "abi/amx.h"

namespace kerbo::hostsim {

// Open the module (module_library.h), find its exports, call Supports and Load (printing
// `result Supports` and `result Load`). False with *error when the module or
// its Supports / Load cannot be found. A module whose Load returns false is
// closed again, without Unload, as the server drops a failed plugin.
bool LoadPlugin(const std::string& path, std::string* error);
bool PluginLoaded();
// Unload, then dlclose.
void UnloadPlugin();

// AmxLoad / AmxUnload, printing their results; only for a loaded plugin that
// registers natives (Supports flag 0x10000).
void OfferScript(const std::string& name, abi::Amx* amx);
void WithdrawScript(const std::string& name, abi::Amx* amx);

// ProcessTick, for a loaded plugin that asked for it (Supports flag 0x20000).
bool PluginWantsTicks();
void TickPlugin();

}  // namespace kerbo::hostsim
