/*
 * Holds the report's current file name and derives the one used at module load.
 */
#include "crash/report_file.h"

#include "platform/path.h"

namespace kerbo::crash {
namespace {

// Built on first use, because the crash reporter sets the name during static initialisation.
std::string& Name() {
    static std::string name = "crash.report";
    return name;
}

}  // namespace

const std::string& ReportFileName() { return Name(); }
void SetReportFileName(std::string name) { Name() = std::move(name); }

std::string ReportFileNameFor(const std::string& path) {
    const std::size_t slash = path.find_last_of(platform::kPathSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A point in a directory name does not count; "run.sh" has too short an extension and becomes
    // "run.sh.RPT".
    if (dot != std::string::npos && dot >= nameStart && path.size() - dot - 1 >= 3) {
        return path.substr(0, dot + 1) + "RPT";
    }
    return path + ".RPT";
}

}  // namespace kerbo::crash
