/*
 * Turns captured console lines into text a terminal can show and writes them to stdout or stderr,
 * adding one line break to each.
 */
#include "console_capture.h"

#include <cstdio>

#include "gbk_utf8.h"
#include "host/log.h"

namespace kerbo::track {

std::string TerminalText(std::string_view gbk) {
    std::string text = gbk::ToUtf8Lenient(gbk);
    for (char& c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare below 0x20 without this
        // cast and become '?'.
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
