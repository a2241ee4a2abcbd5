// The plugin's console lines, caught where the server's log function would
// print them, so that the tool can show what the server would show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/log.h"

namespace kerbo::track {

// While one lives, every line the plugin logs on this thread is kept
// instead of printed.
class ConsoleCapture {
public:
    // The lines logged since the last Take (GBK, as the plugin wrote them).
    std::vector<std::string> Take() { return lines_.Take(); }

private:
    host::CapturedLines lines_;
};

// GBK text for a terminal: UTF-8, and every control byte but a line break
// shown as '?', so that a name from a file can never drive the terminal.
std::string TerminalText(std::string_view gbk);

// Prints console lines as the server's console would, one line per log
// call (a leading or trailing line break stays), GBK shown as UTF-8.
void PrintConsoleLines(const std::vector<std::string>& lines, bool toStandardError = false);

}  // namespace kerbo::track
