// The process-wide fault handlers: in place from module load to module
// unload, they write the crash report and the minidump.
#pragma once

namespace kerbo::crash {

// Installs the handlers, keeping the ones installed before.
void InstallCrashReporter();
// Puts the handlers installed before back.
void UninstallCrashReporter();

}  // namespace kerbo::crash
