/*
 * Loads the plugin's DLL, finds its exported functions and unloads it through the Windows loader,
 * passing the module handle around as an untyped pointer.
 */
#include "module_library.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::hostsim {

const char* const kPluginFileName = "kerbo.dll";

void* OpenModuleLibrary(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        *error = path + ": LoadLibrary failed with error " + std::to_string(GetLastError());
    }
    // Null after a failed load, with *error filled in; on success *error is left alone.
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModuleLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace kerbo::hostsim
