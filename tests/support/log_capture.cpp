#include "support/log_capture.h"

#include <cstdarg>
#include <utility>

#include "host/log.h"
#include "platform/format_text.h"

namespace kerbo::test_support {
namespace {

std::function<void(const std::string&)> keeper;

// Has the server's log function's form: the plugin hands it "%s" and a line.
void KeepLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = FormatTextV(format, args);
    va_end(args);
    if (keeper) keeper(line);
}

}  // namespace

LogCapture::LogCapture(std::function<void(const std::string&)> keep) {
    keeper = std::move(keep);
    host::SetHostLog(&KeepLine);
}

LogCapture::~LogCapture() {
    host::SetHostLog(nullptr);
    keeper = nullptr;
}

}  // namespace kerbo::test_support
