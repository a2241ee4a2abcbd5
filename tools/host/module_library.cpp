/*
 * Wraps the dynamic loader's calls for the plugin module.
 */
#include "module_library.h"

#include <dlfcn.h>

namespace kerbo::hostsim {

const char* const kPluginFileName = "kerbo.so";

void* OpenModuleLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than at a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) *error = dlerror();
    return module;
}

void* ModuleSymbol(void* module, const char* name) { return dlsym(module, name); }

void CloseModuleLibrary(void* module) { dlclose(module); }

}  // namespace kerbo::hostsim
