#include "host/log.h"

#include <cstdarg>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/format_text.h"

namespace kerbo::host {
namespace {

// The server's, handed over at Load; the sink the tests'. A module reset
// leaves both (plugin/module_reset.cpp).
abi::LogPrintfFn hostLog = nullptr;
// Where this thread's lines go instead, while a CapturedLines lives.
thread_local std::vector<std::string>* capturedLines = nullptr;

}  // namespace

void SetHostLog(abi::LogPrintfFn log) { hostLog = log; }

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = FormatTextV(format, args);
    va_end(args);
    if (capturedLines != nullptr) {
        capturedLines->push_back(std::move(line));
        return;
    }
    // The server's function formats again: hand it the finished line.
    if (hostLog) hostLog("%s", line.c_str());
}

CapturedLines::CapturedLines() : outer_(std::exchange(capturedLines, &lines_)) {}

CapturedLines::~CapturedLines() { capturedLines = outer_; }

std::vector<std::string> CapturedLines::Take() { return std::exchange(lines_, {}); }

void LogFileFailureReason() { LogFileFailureReason(platform::LastFileFailure()); }

void LogFileFailureReason(const std::string& reason) {
    if (!reason.empty()) Log("    > Kerbo: Reason: %s.", reason.c_str());
}

void LogCapturedLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Log("%s", line.c_str());
}

}  // namespace kerbo::host
