// The crash reporter is in place before the server calls Load: this object
// installs it during the module's static initialisation, and its destruction
// when the module is unloaded puts the earlier handlers back. Nothing refers
// to it, which is why the module is linked from every object of the core.
#include "crash/crash_reporter.h"

namespace kerbo::crash {
namespace {

struct InstalledAtLoad {
    InstalledAtLoad() { InstallCrashReporter(); }
    ~InstalledAtLoad() { UninstallCrashReporter(); }
    InstalledAtLoad(const InstalledAtLoad&) = delete;
    InstalledAtLoad& operator=(const InstalledAtLoad&) = delete;
};

InstalledAtLoad crashReporterInstalledAtLoad;

}  // namespace
}  // namespace kerbo::crash
