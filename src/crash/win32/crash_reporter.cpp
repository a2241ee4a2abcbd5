// The crash reporter on Windows: the process-wide unhandled-exception
// filter CrashFilter, and PlayerFaultFilter for faults inside guarded work,
// run from a vectored exception handler (GCC has no __try). Both write the
// report and the minidump and then return the verdict of the filter that
// was installed before ours (EXCEPTION_CONTINUE_SEARCH when there was none);
// for a guarded fault that verdict decides: execute handler abandons the
// guarded work, continue search lets the fault go on to CrashFilter,
// continue execution resumes the faulting instruction.
#include "crash/crash_reporter.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "crash/dump_file.h"
#include "crash/report_fault.h"
#include "crash/report_file.h"
#include "fault/guarded_call.h"
#include "fault/module_lookup.h"
#include "fault/safe_time.h"
#include "fault/win32/exception_event.h"

namespace kerbo::crash {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
PVOID guardHandler = nullptr;
bool installed = false;

LONG Report(EXCEPTION_POINTERS* info, bool playerRaised) {
    ReportFault(fault::FaultEventOf(info), playerRaised);
    return previousFilter != nullptr ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// An unhandled fault ends the process.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    const LONG verdict = Report(info, false);
    LetPendingSavesFinish();
    return verdict;
}

LONG PlayerFaultFilter(EXCEPTION_POINTERS* info) { return Report(info, true); }

// Hardware faults only: no C++ exception, debugger notice or other
// software-raised code (the customer bit) and no warning.
bool IsHardwareFault(DWORD code) {
    return (code & 0xF0000000u) == 0xC0000000u || code == EXCEPTION_DATATYPE_MISALIGNMENT;
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info) {
    if (!fault::InGuardedCall() || !IsHardwareFault(info->ExceptionRecord->ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    switch (PlayerFaultFilter(info)) {
        case EXCEPTION_EXECUTE_HANDLER:
            fault::ResumeByAbandoningGuardedCall(info->ContextRecord);
            return EXCEPTION_CONTINUE_EXECUTION;
        case EXCEPTION_CONTINUE_EXECUTION:
            return EXCEPTION_CONTINUE_EXECUTION;
        default:
            return EXCEPTION_CONTINUE_SEARCH;
    }
}

}  // namespace

void InstallCrashReporter() {
    if (installed) return;
    installed = true;
    PrepareFaultReports();
    previousFilter = SetUnhandledExceptionFilter(CrashFilter);
    guardHandler = AddVectoredExceptionHandler(1, GuardHandler);
}

void UninstallCrashReporter() {
    if (!installed) return;
    installed = false;
    if (guardHandler != nullptr) RemoveVectoredExceptionHandler(guardHandler);
    guardHandler = nullptr;
    SetUnhandledExceptionFilter(previousFilter);
    previousFilter = nullptr;
}

}  // namespace kerbo::crash
