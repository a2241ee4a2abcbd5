#include "crash/report_fault.h"

#include <atomic>

#include "crash/crash_report.h"
#include "crash/dump_file.h"
#include "crash/report_file.h"
#include "fault/module_lookup.h"
#include "fault/safe_file.h"
#include "fault/safe_time.h"
#include "host/fault_guard.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::crash {
namespace {

constexpr int kDrainBeforeDeathMilliseconds = 2000;

// The thread writing a report, 0 for none.
std::atomic<long> reportingThread{0};

void TakeTurn(long thread) {
    long expected = 0;
    while (!reportingThread.compare_exchange_weak(expected, thread)) {
        // The same thread faulting inside its own report goes on (Windows
        // only: a signal handler keeps the fault signals blocked).
        if (expected == thread) return;
        expected = 0;
        fault::SafeSleepMilliseconds(1);
    }
}

void EndTurn() { reportingThread.store(0); }

void AppendReport(const fault::FaultEvent& fault, bool playerRaised, const fault::LocalTime& time) {
    const int fd = fault::SafeOpenToAppend(ReportFileName().c_str());
    if (fd < 0) return;
    WriteCrashReport(fd, fault, playerRaised, time);
    fault::SafeClose(fd);
}

}  // namespace

void PrepareFaultReports() {
    fault::RememberExecutablePath();
    fault::RefreshLocalTimeOffset();
    SetReportFileName(ReportFileNameFor(fault::ExecutablePath()));
    char dumpDirectory[fault::kModulePathSize + 8];
    DumpDirectoryFor(fault::ExecutablePath(), dumpDirectory, sizeof dumpDirectory);
    SetDumpDirectory(dumpDirectory);
}

void ReportFault(const fault::FaultEvent& fault, bool playerRaised) {
    TakeTurn(fault.threadId);
    const fault::LocalTime time = fault::SafeLocalTime();
    AppendReport(fault, playerRaised, time);
    // A crash the guard let go on is a place of its own: the fault that ends
    // the process gets its dump.
    WriteDumpIntoDumpDirectory(fault, time, playerRaised ? host::CurrentGuard() : nullptr);
    EndTurn();
}

void LetPendingSavesFinish() { platform::DrainPendingWrites(kDrainBeforeDeathMilliseconds); }

}  // namespace kerbo::crash
