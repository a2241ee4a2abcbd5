#include "host/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kerbo::host {
namespace {

abi::LogPrintfFn hostLog = nullptr;
std::function<void(const std::string&)> testSink;

}  // namespace

void SetHostLog(abi::LogPrintfFn log) { hostLog = log; }

void SetLogSinkForTesting(std::function<void(const std::string&)> sink) {
    testSink = std::move(sink);
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    if (testSink) {
        testSink(line);
    } else if (hostLog) {
        // The server's function formats again: hand it the finished line.
        hostLog("%s", line.c_str());
    }
}

}  // namespace kerbo::host
