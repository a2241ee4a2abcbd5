#include "console_capture.h"

#include <cstdarg>
#include <cstdio>

#include "gbk_utf8.h"
#include "host/log.h"
#include "platform/format_text.h"

namespace kerbo::track {
namespace {

std::vector<std::string> captured;

// Has the server's log function's form: the plugin hands it "%s" and a line.
void KeepLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    captured.push_back(FormatTextV(format, args));
    va_end(args);
}

}  // namespace

ConsoleCapture::ConsoleCapture() {
    captured.clear();
    host::SetHostLog(&KeepLine);
}

ConsoleCapture::~ConsoleCapture() { host::SetHostLog(nullptr); }

std::vector<std::string> ConsoleCapture::Take() {
    std::vector<std::string> lines;
    lines.swap(captured);
    return lines;
}

std::string TerminalText(std::string_view gbk) {
    std::string text = gbk::ToUtf8Lenient(gbk);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) c = '?';
    }
    return text;
}

void PrintConsoleLines(const std::vector<std::string>& lines, bool toStandardError) {
    std::FILE* out = toStandardError ? stderr : stdout;
    for (const std::string& line : lines) {
        const std::string text = TerminalText(line) + '\n';
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

}  // namespace kerbo::track
