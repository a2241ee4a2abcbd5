// The plugin's console lines, caught where the server's log function would
// print them, so that the tool can show what the server would show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kerbo::track {

// While one lives, every line the plugin logs is kept instead of printed.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // The lines logged since the last Take (GBK, as the plugin wrote them).
    std::vector<std::string> Take();
};

// GBK text for a terminal: UTF-8, and every control byte but a line break
// shown as '?', so that a name from a file can never drive the terminal.
std::string TerminalText(std::string_view gbk);

// Prints console lines as the server's console would, one line per log
// call (a leading or trailing line break stays), GBK shown as UTF-8.
void PrintConsoleLines(const std::vector<std::string>& lines, bool toStandardError = false);

}  // namespace kerbo::track
