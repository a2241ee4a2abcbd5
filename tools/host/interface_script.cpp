/*
 * Owns the loaded scripts in load order and carries events to the plugin through them. Loading
 * builds a script's native table, binds the server's functions and offers the script to the
 * plugin. Callback names start out unbound, and a callback goes only to interface scripts where
 * its native has since been bound. Unloading withdraws a script before destroying it.
 */
#include "interface_script.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "plugin_loader.h"
#include "script_machine.h"
#include "server_natives.h"
#include "world.h"

namespace kerbo::hostsim {
namespace {

constexpr const char* kInterfaceScriptPublic = "Kerbo_Interface_Function";
constexpr int kReasonKick = 2;

struct LoadedScript {
    std::unique_ptr<Script> script;
    bool interface;
};

std::vector<LoadedScript> scripts;  // in load order

auto FindLoaded(const std::string& name) {
    return std::find_if(scripts.begin(), scripts.end(),
                        [&](const LoadedScript& s) { return s.script->name() == name; });
}

}  // namespace

CallbackArg CallbackArg::Float(float value) { return Cell(FloatToCell(value)); }

bool ScriptLoaded(const std::string& name) { return FindLoaded(name) != scripts.end(); }

void LoadScript(const std::string& name, const ScriptLayout& layout) {
    const bool interface = layout.interface;
    ScriptOptions options;
    options.name = name;
    options.heapCells = layout.heapCells;
    if (interface) options.publics.push_back(kInterfaceScriptPublic);
    for (const abi::NativeInfo& native : ServerNatives())
        options.nativeNames.push_back(native.name);
    for (const std::string& callback : CallbackNativeNames())
        options.nativeNames.push_back(callback);
    // Sorting changes only the order of the names; the binding below goes by name and works with
    // either order.
    if (layout.sortedNatives) std::sort(options.nativeNames.begin(), options.nativeNames.end());
    auto script = std::make_unique<Script>(std::move(options));
    for (const abi::NativeInfo& native : ServerNatives())
        script->bindNative(native.name, native.func);
    // Read before the move below, which leaves the local pointer null.
    abi::Amx* amx = script->amx();
    scripts.push_back(LoadedScript{std::move(script), interface});
    OfferScript(name, amx);
}

void UnloadScript(const std::string& name) {
    const auto found = FindLoaded(name);
    if (found == scripts.end()) return;
    WithdrawScript(name, found->script->amx());
    scripts.erase(found);
}

std::optional<std::string> TakeHeapOverflow() {
    for (LoadedScript& loaded : scripts) {
        const HeapOverflow* overflow = loaded.script->heapOverflow();
        if (overflow == nullptr) continue;
        const std::string what = "amx_Allot of " + std::to_string(overflow->cells) +
                                 " cells overflowed the heap of script " + loaded.script->name() +
                                 " (" + std::to_string(overflow->freeCells) + " cells free)";
        const std::string message = overflow->native.empty()
                                        ? what + "; no native was called after it"
                                        : overflow->native + " called after " + what;
        // Cleared so that the same overflow is reported once; one in a later script waits for the
        // next call.
        loaded.script->clearHeapOverflow();
        return message;
    }
    return std::nullopt;
}

void UnbindCallbackNatives() {
    for (LoadedScript& loaded : scripts) {
        for (const std::string& callback : CallbackNativeNames()) {
            loaded.script->unbindNative(callback);
        }
    }
}

// Calls the native in each interface script that has it bound and returns the first one's result:
// answers 1 then 0 give 1. An empty return means no script took the callback, which differs from a
// result of 0.
std::optional<abi::cell> ForwardCallback(const std::string& native,
                                         const std::vector<CallbackArg>& args) {
    std::optional<abi::cell> first;
    for (LoadedScript& loaded : scripts) {
        Script& script = *loaded.script;
        if (!loaded.interface || script.boundNative(native) == nullptr) continue;
        std::vector<abi::cell> cells;
        cells.reserve(args.size());
        std::optional<abi::cell> firstText;
        for (const CallbackArg& arg : args) {
            if (!arg.isText) {
                cells.push_back(arg.value);
                continue;
            }
            const abi::cell addr = script.pushText(arg.text);
            // A negative address means the text did not fit; texts already pushed for this call
            // are released before the throw, or they would stay on the heap.
            if (addr < 0) {
                if (firstText) script.releaseTo(*firstText);
                throw std::runtime_error("the heap of script " + script.name() + " is full");
            }
            if (!firstText) firstText = addr;
            cells.push_back(addr);
        }
        abi::cell result = 0;
        script.callNative(native, cells, &result);
        // Releasing to the first text frees all of them, the last one first.
        if (firstText) script.releaseTo(*firstText);
        if (!first) first = result;
    }
    return first;
}

void FreeAfterDisconnect(int id, int reason) {
    // The plugin hears of the disconnect before the slot is freed, so its handler can still ask
    // about the player.
    ForwardCallback("n_OnPlayerDisconnect", {CallbackArg::Cell(id), CallbackArg::Cell(reason)});
    FreePlayer(id);
}

void DisconnectKicked() {
    // The queue is asked again after each disconnect, so a kick made inside that callback is
    // handled by the same loop.
    while (const std::optional<int> id = NextKick()) {
        const Player* p = ConnectedPlayer(*id);
        // The player may have gone since the kick was queued, or the slot may hold one with no
        // kick pending; neither gets a callback.
        if (p == nullptr || !p->kickPending) continue;
        FreeAfterDisconnect(*id, kReasonKick);
    }
}

}  // namespace kerbo::hostsim
