#include "crash/crash_reporter.h"

namespace kerbo::crash {

void InstallCrashReporter() {}
void UninstallCrashReporter() {}

}  // namespace kerbo::crash
