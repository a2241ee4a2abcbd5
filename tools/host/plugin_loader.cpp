/*
 * Loads the plugin module, drives its exports and writes their results to the transcript.
 * LoadPlugin finds the exports, asks Supports, hands Load the data table and keeps the module in
 * plugin when Load accepts. The script and tick functions work from that one record: they check
 * the support flags and the export's pointer first, and do nothing without them. UnloadPlugin
 * clears the record, after which they are idle again.
 */
#include "plugin_loader.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "module_library.h"
#include "pretty.h"
#include "script_machine.h"
#include "transcript.h"

namespace kerbo::hostsim {
namespace {

struct Module {
    void* handle = nullptr;
    unsigned supports = 0;
    abi::UnloadFn unload = nullptr;
    abi::AmxLoadFn amxLoad = nullptr;
    abi::AmxUnloadFn amxUnload = nullptr;
    abi::ProcessTickFn processTick = nullptr;
};

Module plugin;
// Static because Load gets a pointer to it, which stays valid after LoadPlugin returns.
void* pluginData[abi::kPluginDataCount] = {};

// Plugin data entry 0: the server's printf-style console log.
void LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf uses up its va_list, and the text is formatted twice: once to measure, once to
    // write.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The measured length leaves out the terminator: "ab" gives 2 and needs 3 bytes. A negative
    // length, meaning a format error, logs an empty line.
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    const std::string_view line(text.data(), length > 0 ? length : 0);
    Emit(PrettyTranscript() ? PrettyLog(line) : "log " + QuoteGbk(line));
}

void EmitResult(const std::string& line) { Emit(PrettyTranscript() ? PrettyDim(line) : line); }

template <typename Fn>
Fn Symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(ModuleSymbol(handle, name));
}

std::string Hex(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

bool NativesWanted() {
    return plugin.handle != nullptr && (plugin.supports & abi::kSupportsAmxNatives) != 0;
}

}  // namespace

bool LoadPlugin(const std::string& path, std::string* error) {
    std::string reason;
    void* handle = OpenModuleLibrary(path, &reason);
    if (handle == nullptr) {
        *error = "cannot load plugin: " + reason;
        return false;
    }
    const auto supports = Symbol<abi::SupportsFn>(handle, "Supports");
    const auto load = Symbol<abi::LoadFn>(handle, "Load");
    // These two are required; the other exports may be null and are tested before use.
    if (supports == nullptr || load == nullptr) {
        CloseModuleLibrary(handle);
        *error = "plugin " + path + " lacks Supports or Load";
        return false;
    }
    Module loaded;
    loaded.handle = handle;
    loaded.unload = Symbol<abi::UnloadFn>(handle, "Unload");
    loaded.amxLoad = Symbol<abi::AmxLoadFn>(handle, "AmxLoad");
    loaded.amxUnload = Symbol<abi::AmxUnloadFn>(handle, "AmxUnload");
    loaded.processTick = Symbol<abi::ProcessTickFn>(handle, "ProcessTick");
    loaded.supports = supports();
    EmitResult("result Supports " + Hex(loaded.supports));

    pluginData[abi::kPluginDataLogPrintf] = reinterpret_cast<void*>(&LogPrintf);
    pluginData[abi::kPluginDataAmxExports] = AmxExportTable();
    const bool ok = load(pluginData);
    EmitResult("result Load " + std::to_string(ok ? 1 : 0));
    // The record is set after Load has returned, so ticks and script offers do not reach the
    // module while Load runs.
    if (ok) {
        plugin = loaded;
    } else {
        CloseModuleLibrary(handle);
    }
    // True even when Load refused: the module was usable and its answer is in the transcript.
    // PluginLoaded tells whether it stayed.
    return true;
}

bool PluginLoaded() { return plugin.handle != nullptr; }

void UnloadPlugin() {
    if (plugin.handle == nullptr) return;
    if (plugin.unload != nullptr) plugin.unload();
    CloseModuleLibrary(plugin.handle);
    // Clearing the record drops the pointers into the closed module.
    plugin = Module{};
}

void OfferScript(const std::string& name, abi::Amx* amx) {
    if (!NativesWanted() || plugin.amxLoad == nullptr) return;
    EmitResult("result AmxLoad " + name + " " + std::to_string(plugin.amxLoad(amx)));
}

void WithdrawScript(const std::string& name, abi::Amx* amx) {
    if (!NativesWanted() || plugin.amxUnload == nullptr) return;
    EmitResult("result AmxUnload " + name + " " + std::to_string(plugin.amxUnload(amx)));
}

bool PluginWantsTicks() {
    return plugin.handle != nullptr && (plugin.supports & abi::kSupportsProcessTick) != 0 &&
           plugin.processTick != nullptr;
}

void TickPlugin() {
    if (PluginWantsTicks()) plugin.processTick();
}

}  // namespace kerbo::hostsim
