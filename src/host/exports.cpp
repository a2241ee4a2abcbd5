// The module's entry points, the only symbols it exports.
#include "host/lifecycle.h"

// The server finds these functions by name, so extern "C" keeps the names unmangled, and default
// visibility exports them even in a build that hides symbols by default.
#define KERBO_EXPORT extern "C" __attribute__((visibility("default")))

KERBO_EXPORT unsigned Supports() { return kerbo::host::PluginSupports(); }
KERBO_EXPORT bool Load(void** data) { return kerbo::host::PluginLoad(data); }
KERBO_EXPORT void Unload() { kerbo::host::PluginUnload(); }
KERBO_EXPORT int AmxLoad(kerbo::abi::Amx* amx) { return kerbo::host::PluginAmxLoad(amx); }
KERBO_EXPORT int AmxUnload(kerbo::abi::Amx* amx) { return kerbo::host::PluginAmxUnload(amx); }
KERBO_EXPORT void ProcessTick() { kerbo::host::PluginProcessTick(); }
