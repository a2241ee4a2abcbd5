// The crash report's file name: provisional at module load, "crash.report"
// in the server's working directory once Load has run.
#pragma once

#include <string>

namespace kerbo::crash {

const std::string& ReportFileName();
void SetReportFileName(std::string name);

}  // namespace kerbo::crash
