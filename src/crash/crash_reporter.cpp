#include "crash/crash_reporter.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "crash/crash_report.h"
#include "crash/dump_file.h"
#include "crash/report_file.h"
#include "host/fault_guard.h"
#include "platform/fault_signals.h"
#include "platform/module_lookup.h"
#include "platform/safe_time.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::crash {
namespace {

// The thread writing a report; two faults at the same time on two threads
// take turns, so their reports never interleave.
std::atomic<long> reportingThread{0};

constexpr int kDrainBeforeDeathMilliseconds = 2000;

void TakeTurn(long thread) {
    long expected = 0;
    while (!reportingThread.compare_exchange_weak(expected, thread)) {
        expected = 0;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void EndTurn() { reportingThread.store(0); }

void AppendReport(const platform::FaultEvent& fault, bool playerRaised,
                  const platform::LocalTime& time) {
    const int fd =
        open(ReportFileName().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteCrashReport(fd, fault, playerRaised, time);
    close(fd);
}

// A fault inside guarded work is the player's: the guard handles it after
// the report (the verdict "execute handler"); any other is a crash, handed
// on to what was installed before, or to the default action.
void OnFault(const platform::FaultEvent& fault) {
    const bool guarded = host::InGuardedRegion();
    TakeTurn(fault.threadId);
    const platform::LocalTime time = platform::SafeLocalTime();
    AppendReport(fault, guarded, time);
    WriteDumpIntoDumpDirectory(fault, time, guarded ? host::CurrentGuard() : nullptr);
    EndTurn();
    if (guarded) host::AbandonGuardedRegion();
    // The process dies: saves handed over but not yet written get up to two
    // seconds (the I/O thread still runs; the wait only polls and sleeps).
    platform::DrainPendingWrites(kDrainBeforeDeathMilliseconds);
    platform::PassFaultOn(fault);
}

}  // namespace

void InstallCrashReporter() {
    platform::RememberExecutablePath();
    platform::RefreshLocalTimeOffset();
    SetReportFileName(ReportFileNameFor(platform::ExecutablePath()));
    char dumpDirectory[platform::kModulePathSize + 8];
    DumpDirectoryFor(platform::ExecutablePath(), dumpDirectory, sizeof dumpDirectory);
    SetDumpDirectory(dumpDirectory);
    platform::InstallFaultHandlers(OnFault);
}

void UninstallCrashReporter() { platform::UninstallFaultHandlers(); }

}  // namespace kerbo::crash
