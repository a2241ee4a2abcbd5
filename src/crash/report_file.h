// The crash report's file name: at module load the executable's path with
// the extension RPT, "crash.report" in the server's working directory once
// Load has run.
#pragma once

#include <string>

namespace kerbo::crash {

const std::string& ReportFileName();
void SetReportFileName(std::string name);

// The name taken at module load for an executable at `path`: an extension
// of three or more characters becomes RPT ("server.exe" -> "server.RPT"),
// and a file name without one gets ".RPT" added, so the report never
// writes into the executable itself.
std::string ReportFileNameFor(const std::string& path);

}  // namespace kerbo::crash
