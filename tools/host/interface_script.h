// The scripts the host runs. Every script's native table holds the 42 server
// natives (bound to the host's) and the 41 callback natives (bound only when
// the plugin registers them). Scripts loaded as interface scripts define
// Kerbo_Interface_Function and forward the server's callbacks to the plugin
// by calling those callback natives, as a real interface script does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "abi/amx.h"
#include "callback_native_names.h"

namespace kerbo::hostsim {

struct ScriptLayout {
    bool interface = false;  // defines Kerbo_Interface_Function and forwards callbacks
    int heapCells = 4096;    // the heap and stack together
    // The native table sorted by name. Otherwise natives stand in the order
    // of first use, as a compiler numbers them: the server natives in the
    // plugin's table order, then the callback natives.
    bool sortedNatives = false;
};

bool ScriptLoaded(const std::string& name);
// Makes the script and offers it to the plugin's AmxLoad.
void LoadScript(const std::string& name, const ScriptLayout& layout);
// The message for the first script whose heap an allotment overflowed since
// the last call (naming the native called after it), and the overflow
// cleared; nullopt when none did.
std::optional<std::string> TakeHeapOverflow();
// AmxUnload, then the script is gone.
void UnloadScript(const std::string& name);
// After the plugin module is closed: no script may call into it any more.
void UnbindCallbackNatives();

struct CallbackArg {
    static CallbackArg Cell(abi::cell value) { return CallbackArg{false, value, {}}; }
    static CallbackArg Float(float value);
    static CallbackArg Text(std::string bytes) { return CallbackArg{true, 0, std::move(bytes)}; }
    bool isText;
    abi::cell value;
    std::string text;  // GBK bytes, put on the calling script's heap
};

// Calls the callback native in every interface script where it is bound, in
// load order, each with its texts on its own heap (released after the call).
// The first forwarding script's result, or none when no script forwards.
// Throws std::runtime_error when a script's heap has no room for the texts.
std::optional<abi::cell> ForwardCallback(const std::string& native,
                                         const std::vector<CallbackArg>& args);

// OnPlayerDisconnect(ID, REASON), then the id is free.
void FreeAfterDisconnect(int id, int reason);
// Disconnects the players kicked during the call that just returned, and
// those kicked while they go.
void DisconnectKicked();

}  // namespace kerbo::hostsim
