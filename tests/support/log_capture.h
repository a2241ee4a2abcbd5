// The plugin's console lines, caught where the server's log function would
// print them: while a capture lives it is the server's log function (handed
// over as Load hands over the server's), and every line goes to `keep`.
#pragma once

#include <functional>
#include <string>

namespace kerbo::test_support {

class LogCapture {
public:
    explicit LogCapture(std::function<void(const std::string&)> keep);
    // Leaves the plugin without a log function: lines are dropped.
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace kerbo::test_support
