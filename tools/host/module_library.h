// Opening the plugin module and finding its exports, with the system's own
// loader (dlopen on Linux, LoadLibrary on Windows), as the server does.
#pragma once

#include <string>

namespace kerbo::hostsim {

// The module's file name as the server's build of this system expects it.
extern const char* const kPluginFileName;

// nullptr with *error on failure.
void* OpenModuleLibrary(const std::string& path, std::string* error);
void* ModuleSymbol(void* module, const char* name);
void CloseModuleLibrary(void* module);

}  // namespace kerbo::hostsim
