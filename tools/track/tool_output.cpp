/*
 * Writes strings by their length, so embedded zero bytes pass through; Print converts nothing,
 * while Error runs its text through Shown.
 */
#include "tool_output.h"

#include <cstdio>

#include "console_capture.h"

namespace kerbo::track {

std::string Shown(const std::string& gbk) { return TerminalText(gbk); }

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void Error(const std::string& text) {
    const std::string line = "kerbo-track: " + Shown(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace kerbo::track
