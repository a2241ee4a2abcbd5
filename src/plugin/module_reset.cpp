#include "plugin/module_reset.h"

#include "crash/dump_limits.h"
#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "editor/save_outcome.h"
#include "host/invoker.h"
#include "host/maintenance.h"
#include "host/module_state.h"
#include "plugin/chosen_store.h"
#include "plugin/store_wiring.h"
#include "plugin/upper_actions.h"
#include "plugin/write_behind_saves.h"
#include "race/event.h"

namespace kerbo::plugin {
namespace {

using ResetStep = void (*)();

// Every module-wide object a reset makes fresh, in backticks, in the order
// of the reset; beside each step the reason it stands where it does.
// tests/check_module_globals.sh fails on an object of the module named
// neither here nor among those a reset leaves alone (below).
constexpr ResetStep kResetSteps[] = {
    // `platform::moduleLayer`, `platform::wrapped`, `platform::activeLayer`:
    // first, so that the saves of the state before are written before
    // anything is read again; their failures are told through the save
    // outcomes and the interface script, both reset later.
    // `store::pendingReloads`: dropped with the layer that read them, never
    // applied.
    &StopWriteBehindSaves,
    // `plugin::databaseStore`, `store::activeStore`: with the saves, before
    // anything is read again; what the database did not take stays in the
    // journal.
    &CloseChosenStore,
    // `race::EventList`, `race::playerEvents`: before the timers and slots,
    // so that freeing an event finds none of a newer state.
    &race::ResetEvents,
    // `host::Timers()::queue`: after the events, whose timers die here.
    [] { host::Timers().Clear(); },
    // `data::PlayerSlotTable`: after the events, which took players out of it.
    [] { data::PlayerSlotTable.fill(data::PlayerSlot{}); },
    // `editor::awaited`: after the write-behind stop, which told its failures.
    &editor::ResetTrackSaveOutcomes,
    // `data::writtenTracks`: after the write-behind stop, once the files hold
    // what was handed over.
    &data::ForgetWrittenTracks,
    // `data::catalogue`: after the events, which hold catalogue positions.
    &data::ClearTracks,
    // `data::settings`, version and dump budget included: independent of the
    // others.
    [] { data::settings = data::Settings{}; },
    // `crash::budgetBytes`: after the settings it follows (0: the default).
    [] { crash::SetDumpBudgetMegabytes(0); },
    // `host::maintenanceMode`: independent of the others.
    [] { host::maintenanceMode = false; },
    // `host::InterfaceScript`: after every step that may still tell a player.
    [] { host::InterfaceScript = nullptr; },
    // `host::cache`, `host::reportedShortfalls`: with the interface script
    // the natives were looked up in.
    &host::ResetNativeCache,
    // `commands::upper`: last, the interpreter wired to the layers above.
    &WireUpperActions,
    // `store::sink`: with it, the stores wired to the slots and catalogue.
    &WireStoreSink,
};

// Left alone by a reset, each for its reason:
// - `plugin::moduleSink`: holds nothing; it applies to the slots and
//   catalogue reset above.
// - `store::iniStore`: the INI store's own state is its pending reloads
//   (above).
// - `host::AmxExports`, `host::hostLog`, `crash::Name()::name`: handed over
//   or set by Load before it resets.
// - `platform::platformFiles`, `platform::activeFiles`,
//   `platform::replacedClock`, `platform::SystemClock()::clock`,
//   `crash::dumpDirectory`: the file system, clock and dump directory in
//   use, which the crash reporter and tests choose around a reset.
// - `race::installedNatives`, `race::serverNatives`: the natives the race
//   calls, the server's unless a test chose others around a reset.
// - `crash::crashReporterInstalledAtLoad`, `crash::reportingThread`,
//   `crash::repeatedFaults`, `crash::WriteCallStack()::frames`,
//   `fault::installed`, `fault::installedHandler`, `fault::previous`,
//   `fault::altStack`, `fault::altStackOurs`, `fault::previousAltStack`,
//   `fault::modules`, `fault::moduleCount`, `fault::threads`,
//   `fault::threadCount`, `fault::others`, `fault::executablePath`,
//   `fault::offsetSeconds` (and on Windows `crash::previousFilter`,
//   `crash::guardHandler`, `crash::installed`, `fault::codeText`): the crash
//   reporter's, installed when the module is mapped and reporting from any
//   thread at any time until it is unmapped.
// - `platform::CreateTemporaryFile()::counter`: temporary names stay unique
//   for the life of the process.
// - `platform::WriteQueuedAtProcessEnd()::registered`, `platform::leftBehind`:
//   what writes the queue when the process ends, registered once per
//   process, and a layer the end of the process took over (never freed).
// - `host::activeGuard`, `fault::activeFrame`: per thread, set only inside a
//   guarded call.
// - `host::capturedLines`: per thread, set only while a reader off the
//   server's thread keeps its lines.
// - `platform::lastFailure`, `platform::lastFailureLength`: per thread, the
//   reason of the last failed file call, read only right after one.
// - `commands::listText`: storage the event list view writes afresh at
//   every view; it holds nothing between views.
// - (Windows) `platform::started`: the component library, started by Load
//   and stopped by Unload.

}  // namespace

void ResetModuleState() {
    for (const ResetStep step : kResetSteps) step();
}

}  // namespace kerbo::plugin
