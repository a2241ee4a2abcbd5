// The module's entry points, the only symbols it exports, in the calling
// convention of the server's plugin interface (abi/amx.h).
#include "plugin/lifecycle.h"

KERBO_PLUGIN_EXPORT unsigned KERBO_PLUGIN_CALL Supports() {
    return kerbo::plugin::PluginSupports();
}
KERBO_PLUGIN_EXPORT bool KERBO_PLUGIN_CALL Load(void** data) {
    return kerbo::plugin::PluginLoad(data);
}
KERBO_PLUGIN_EXPORT void KERBO_PLUGIN_CALL Unload() { kerbo::plugin::PluginUnload(); }
KERBO_PLUGIN_EXPORT int KERBO_PLUGIN_CALL AmxLoad(kerbo::abi::Amx* amx) {
    return kerbo::plugin::PluginAmxLoad(amx);
}
KERBO_PLUGIN_EXPORT int KERBO_PLUGIN_CALL AmxUnload(kerbo::abi::Amx* amx) {
    return kerbo::plugin::PluginAmxUnload(amx);
}
KERBO_PLUGIN_EXPORT void KERBO_PLUGIN_CALL ProcessTick() { kerbo::plugin::PluginProcessTick(); }
