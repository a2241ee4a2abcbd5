// Console lines: every line goes through the server's log function, one call
// per line. Before Load hands that function over, lines are dropped.
#pragma once

#include <string>
#include <vector>

#include "abi/amx.h"

namespace kerbo::host {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetHostLog(abi::LogPrintfFn log);

// While one lives, the lines its thread logs are kept in it instead of sent:
// a reader off the server's thread never calls the server, and its lines are
// logged later, on the server's thread, in the order they were written.
class CapturedLines {
public:
    CapturedLines();
    ~CapturedLines();
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    std::vector<std::string> Take();

private:
    std::vector<std::string> lines_;
    std::vector<std::string>* outer_;
};

// The line after a "Failed to read/save" line: the system's reason for the
// file call that failed on this thread just before (platform::
// LastFileFailure), or the one given; nothing for an empty reason.
void LogFileFailureReason();
void LogFileFailureReason(const std::string& reason);

// Logs lines a CapturedLines took, one call each.
void LogCapturedLines(const std::vector<std::string>& lines);

}  // namespace kerbo::host
