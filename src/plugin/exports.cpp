// The module's entry points, the only symbols it exports.
#include "plugin/lifecycle.h"

#define KERBO_EXPORT extern "C" __attribute__((visibility("default")))

KERBO_EXPORT unsigned Supports() { return kerbo::plugin::PluginSupports(); }
KERBO_EXPORT bool Load(void** data) { return kerbo::plugin::PluginLoad(data); }
KERBO_EXPORT void Unload() { kerbo::plugin::PluginUnload(); }
KERBO_EXPORT int AmxLoad(kerbo::abi::Amx* amx) { return kerbo::plugin::PluginAmxLoad(amx); }
KERBO_EXPORT int AmxUnload(kerbo::abi::Amx* amx) { return kerbo::plugin::PluginAmxUnload(amx); }
KERBO_EXPORT void ProcessTick() { kerbo::plugin::PluginProcessTick(); }
