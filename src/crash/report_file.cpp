#include "crash/report_file.h"

namespace kerbo::crash {
namespace {

std::string& Name() {
    static std::string name = "kerbo.RPT";
    return name;
}

}  // namespace

const std::string& ReportFileName() { return Name(); }
void SetReportFileName(std::string name) { Name() = std::move(name); }

}  // namespace kerbo::crash
