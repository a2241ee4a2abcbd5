/*
 * Takes the module from load through its ticks to unload. PluginLoad keeps the server's function
 * pointers, resets the module state and ends in LoadDataFiles, which opens the settings, the
 * store, the write-behind layer and the tracks in that order. PluginAmxLoad binds the script that
 * has the interface public, and from then on profiles can be loaded for players already online.
 * PluginProcessTick drives timers, save reports and the active store.
 */
#include "plugin/lifecycle.h"

#include <string>

#include "crash/dump_limits.h"
#include "crash/report_file.h"
#include "data/paths.h"
#include "data/profile_file.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/amx_calls.h"
#include "host/log.h"
#include "host/module_state.h"
#include "host/version.h"
#include "platform/component_library.h"
#include "plugin/callbacks.h"
#include "plugin/chosen_store.h"
#include "plugin/module_reset.h"
#include "plugin/store_wiring.h"
#include "plugin/write_behind_saves.h"
#include "store/ini/leftover_files.h"
#include "store/store.h"

namespace kerbo::plugin {

using host::amx_FindPublic;
using host::amx_Register;
using host::AmxExports;
using host::InterfaceScript;
using host::Log;
using host::SetHostLog;
using host::Timers;

unsigned PluginSupports() {
    // The server calls AmxLoad and AmxUnload, and ProcessTick, only for a plugin that reports the
    // matching flags; without the last one no timer would run.
    return abi::kSupportsVersion | abi::kSupportsAmxNatives | abi::kSupportsProcessTick;
}

bool PluginLoad(void** data) {
    // Both pointers are set before the reset, which leaves them alone and may already log a failed
    // save while it stops the write-behind layer.
    AmxExports = static_cast<void**>(data[abi::kPluginDataAmxExports]);
    SetHostLog(reinterpret_cast<abi::LogPrintfFn>(data[abi::kPluginDataLogPrintf]));
    platform::ComponentLibraryStart();
    crash::SetReportFileName("crash.report");
    ResetModuleState();

    Log("\n    > Tovrik's Race System (Kerbo) Plugin v%s, Build: %s %s", host::kVersionText,
        host::kBuildDate, host::kBuildTime);
    Log("    > Kerbo: Now loading...");
    return LoadDataFiles();
}

bool LoadDataFiles() {
    // Settings come first: the dump budget and the choice of store are both read from them.
    if (!data::LoadSettings()) {
        Log("\n    > Kerbo: Failed to load \"%s\".", data::kSettingsPath);
        Log("    > Kerbo: Plugin unloaded.\n");
        return false;
    }
    crash::SetDumpBudgetMegabytes(data::settings.dumpBudgetMegabytes);
    if (!OpenChosenStore()) {
        Log("    > Kerbo: Plugin unloaded.\n");
        return false;
    }
    store::RemoveLeftoverTemporaryFiles();
    StartWriteBehindSaves();
    Log("\n    > Kerbo: Plugin loaded.\n");
    Log("    > Kerbo: Loading tracks in \"%s\"...", store::ActiveStore().TracksLocation().c_str());
    if (!store::ActiveStore().LoadTracks()) {
        // The server does not unload a module whose Load failed.
        CloseChosenStore();
        StopWriteBehindSaves();
        Log("    > Kerbo: Plugin unloaded.\n");
        return false;
    }
    Log("    > Kerbo: %d tracks loaded.\n", data::TrackCount());
    return true;
}

void PluginUnload() {
    platform::ComponentLibraryStop();
    // Timers of running events die with the queue; none of them runs again.
    Timers().Clear();
    CloseChosenStore();
    StopWriteBehindSaves();
    Log("\n    > Kerbo: Plugin unloaded.\n");
}

int PluginAmxLoad(abi::Amx* amx) {
    // While an interface script is bound, a further script returns here, without a search for the
    // public and without the natives being registered.
    if (InterfaceScript != nullptr) return 1;
    int index = abi::kNotFoundIndex;
    amx_FindPublic(amx, kInterfacePublic, &index);
    if (index != abi::kNotFoundIndex) {
        Log("\n    > Kerbo: \"%s\" injected.\n", kInterfacePublic);
        InterfaceScript = amx;
    }
    // With -1 as the count, amx_Register reads the table up to the entry whose name is null.
    amx_Register(amx, CallbackNatives(), -1);
    // Players already online (the module or the interface script was
    // reloaded) get their profiles now, as at a connect, so that no blank
    // slot is ever saved over a career.
    if (InterfaceScript == amx) LoadProfilesOfConnectedPlayers();
    return 0;
}

int PluginAmxUnload(abi::Amx* /*amx*/) {
    InterfaceScript = nullptr;
    return 0;
}

void PluginProcessTick() {
    Timers().Pump();
    // Picks up the write failures gathered since the last tick; it returns at once when no
    // write-behind layer is active.
    LogFailedWriteBehindSaves();
    store::ActiveStore().Tick();
}

}  // namespace kerbo::plugin
