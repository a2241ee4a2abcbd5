#include "host/log.h"

#include <cstdarg>
#include <string>

#include "platform/format_text.h"

namespace kerbo::host {
namespace {

// The server's, handed over at Load; the sink the tests'. A module reset
// leaves both (plugin/module_reset.cpp).
abi::LogPrintfFn hostLog = nullptr;

}  // namespace

void SetHostLog(abi::LogPrintfFn log) { hostLog = log; }

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = FormatTextV(format, args);
    va_end(args);
    // The server's function formats again: hand it the finished line.
    if (hostLog) hostLog("%s", line.c_str());
}

}  // namespace kerbo::host
