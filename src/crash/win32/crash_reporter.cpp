// The crash reporter on Windows: the process-wide unhandled-exception
// filter CrashFilter, and PlayerFaultFilter for faults inside guarded work,
// run from a vectored exception handler (GCC has no __try). Both write the
// report and the minidump and then return the verdict of the filter that
// was installed before ours (EXCEPTION_CONTINUE_SEARCH when there was none);
// for a guarded fault that verdict decides: execute handler abandons the
// guarded work, continue search lets the fault go on to CrashFilter,
// continue execution resumes the faulting instruction.
#include "crash/crash_reporter.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
// clang-format on

#include <atomic>

#include "crash/crash_report.h"
#include "crash/dump_file.h"
#include "crash/report_file.h"
#include "host/fault_guard.h"
#include "platform/guarded_call.h"
#include "platform/module_lookup.h"
#include "platform/safe_time.h"
#include "platform/win32/exception_event.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::crash {
namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
PVOID guardHandler = nullptr;
bool installed = false;

// The thread writing a report; two faults at the same time on two threads
// take turns, so their reports never interleave.
std::atomic<DWORD> reportingThread{0};

void TakeTurn(DWORD thread) {
    DWORD expected = 0;
    while (!reportingThread.compare_exchange_weak(expected, thread)) {
        // The same thread faulting inside its own report goes on.
        if (expected == thread) return;
        expected = 0;
        Sleep(1);
    }
}

void EndTurn() { reportingThread.store(0); }

// Opened for this report only: no sharing, created when absent, appended,
// written through.
void AppendReport(const platform::FaultEvent& fault, bool playerRaised,
                  const platform::LocalTime& time) {
    const HANDLE file =
        CreateFileA(ReportFileName().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND);
    if (fd < 0) {
        CloseHandle(file);
        return;
    }
    _setmode(fd, _O_BINARY);
    WriteCrashReport(fd, fault, playerRaised, time);
    _close(fd);
}

LONG Report(EXCEPTION_POINTERS* info, bool playerRaised) {
    const platform::FaultEvent fault = platform::FaultEventOf(info);
    TakeTurn(GetCurrentThreadId());
    const platform::LocalTime time = platform::SafeLocalTime();
    AppendReport(fault, playerRaised, time);
    // A crash the guard let go on is a place of its own: the fault that ends
    // the process gets its dump.
    WriteDumpIntoDumpDirectory(fault, time, playerRaised ? host::CurrentGuard() : nullptr);
    EndTurn();
    return previousFilter != nullptr ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// An unhandled fault ends the process: saves handed over but not yet
// written get up to two seconds first.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    const LONG verdict = Report(info, false);
    platform::DrainPendingWrites(2000);
    return verdict;
}

LONG PlayerFaultFilter(EXCEPTION_POINTERS* info) { return Report(info, true); }

// Hardware faults only: no C++ exception, debugger notice or other
// software-raised code (the customer bit) and no warning.
bool IsHardwareFault(DWORD code) {
    return (code & 0xF0000000u) == 0xC0000000u || code == EXCEPTION_DATATYPE_MISALIGNMENT;
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info) {
    if (!platform::InGuardedCall() || !IsHardwareFault(info->ExceptionRecord->ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    switch (PlayerFaultFilter(info)) {
        case EXCEPTION_EXECUTE_HANDLER:
            platform::ResumeByAbandoningGuardedCall(info->ContextRecord);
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
    platform::RememberExecutablePath();
    platform::RefreshLocalTimeOffset();
    SetReportFileName(ReportFileNameFor(platform::ExecutablePath()));
    char dumpDirectory[platform::kModulePathSize + 8];
    DumpDirectoryFor(platform::ExecutablePath(), dumpDirectory, sizeof dumpDirectory);
    SetDumpDirectory(dumpDirectory);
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
