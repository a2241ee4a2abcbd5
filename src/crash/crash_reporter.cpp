#include "crash/crash_reporter.h"

#include "crash/dump_file.h"
#include "crash/report_fault.h"
#include "crash/report_file.h"
#include "fault/fault_signals.h"
#include "fault/guarded_call.h"
#include "fault/module_lookup.h"
#include "fault/safe_time.h"

namespace kerbo::crash {
namespace {

// A fault inside guarded work is the player's: the guard handles it after
// the report (the verdict "execute handler"); any other is a crash, handed
// on to what was installed before, or to the default action.
void OnFault(const fault::FaultEvent& fault) {
    const bool guarded = fault::InGuardedCall();
    ReportFault(fault, guarded);
    if (guarded) {
        fault::RestoreInterruptedSignalMask(fault);
        fault::AbandonGuardedCall();
    }
    LetPendingSavesFinish();
    fault::PassFaultOn(fault);
}

}  // namespace

void InstallCrashReporter() {
    PrepareFaultReports();
    fault::InstallFaultHandlers(OnFault);
}

void UninstallCrashReporter() { fault::UninstallFaultHandlers(); }

}  // namespace kerbo::crash
