// The command table of kerbo-host's scenario language: each command's words
// parsed into the action that runs it as the server would.
#pragma once

#include <functional>
#include <string>

#include "scenario_words.h"

namespace kerbo::hostsim {

using Action = std::function<void()>;

class CommandTable {
public:
    explicit CommandTable(std::string pluginPath) : pluginPath_(std::move(pluginPath)) {}

    // Parses a line into its action; throws LineError for a malformed line.
    // Sets *needsStart when the implicit start must come first.
    Action parse(const Line& line, bool* needsStart);
    // The implicit `plugin load` and `script load main interface`.
    void startIfNeeded();

private:
    void loadPlugin();

    Action parsePlugin(const Line& line);
    Action parseScript(const Line& line);
    Action parseShow(const Line& line);
    Action parsePlayerCommand(const Line& line);
    Action parseCheck(const Line& line);
    Action parseFileSignal(const Line& line);

    std::string pluginPath_;
    bool pluginLoadDone_ = false;
};

}  // namespace kerbo::hostsim
