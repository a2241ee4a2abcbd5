// The scenario language of kerbo-host: reads commands line by line and runs
// each as the server would, printing the transcript.
#pragma once

#include <istream>
#include <string>

namespace kerbo::hostsim {

struct RunOptions {
    std::string pluginPath;    // absolute path of the module
    bool interactive = false;  // prompt on stderr and go on after a bad line
};

// Runs to the end of `in`; returns the exit status (0, or 1 after a
// malformed line, reported as "line N: message" on stderr).
int RunScenario(std::istream& in, const RunOptions& options);

}  // namespace kerbo::hostsim
