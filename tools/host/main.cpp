// kerbo-host: the server stand-in. Loads the plugin module as the game server
// does and runs a scenario of player and console events against it.
//
//   kerbo-host [--dir DIR] [--plugin FILE] [--pretty | --pretty-always] [SCENARIO]
//
// DIR is the server's working directory (default "."); FILE the module
// (default: kerbo.so, on Windows kerbo.dll, beside kerbo-host); SCENARIO a
// file of commands, or standard input when absent or "-" (with a prompt on a
// terminal). With --pretty and standard output a terminal, the transcript is
// for people: the scenario's comments as narration and its commands echoed,
// colour tags in colour, dialogs as boxes, console lines dimmed; otherwise
// --pretty changes nothing, and the plain transcript stays the contract;
// --pretty-always is that form whatever standard output is. Exit
// status 0 at the end of the scenario, 1 after a malformed line, 2 for a
// usage error (bad option, unreadable scenario, DIR not enterable).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "module_library.h"
#include "pretty.h"
#include "process.h"
#include "scenario.h"

namespace {

constexpr const char* kUsage =
    "usage: kerbo-host [--dir DIR] [--plugin FILE] [--pretty | --pretty-always] [SCENARIO]\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kerbo-host: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::string DefaultPluginPath() {
    const std::string self = kerbo::hostsim::ExecutableDirectory();
    if (self.empty()) return std::filesystem::absolute(kerbo::hostsim::kPluginFileName).string();
    return (std::filesystem::path(self) / kerbo::hostsim::kPluginFileName).string();
}

}  // namespace

int main(int argc, char** argv) {
    kerbo::hostsim::UseBinaryStandardStreams();
    kerbo::hostsim::InstallServerFaultHandling();
    std::string dir = ".";
    std::string plugin;
    std::string scenario = "-";
    bool scenarioGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--pretty") {
            kerbo::hostsim::SetPrettyTranscript(kerbo::hostsim::StandardOutputTakesColours());
            continue;
        }
        // For a transcript written to a file and shown on a terminal later.
        if (arg == "--pretty-always") {
            kerbo::hostsim::SetPrettyTranscript(true);
            continue;
        }
        if (arg == "--dir" || arg == "--plugin") {
            if (i + 1 == argc) return UsageError(arg + " needs a value");
            (arg == "--dir" ? dir : plugin) = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg != "-")
            return UsageError("unknown option " + arg);
        if (scenarioGiven) return UsageError("more than one scenario");
        scenario = arg;
        scenarioGiven = true;
    }

    kerbo::hostsim::RunOptions options;
    // Relative paths are taken from where kerbo-host was started, before it
    // enters the server directory.
    options.pluginPath =
        plugin.empty() ? DefaultPluginPath() : std::filesystem::absolute(plugin).string();

    std::ifstream file;
    std::istream* in = &std::cin;
    if (scenario != "-") {
        // A directory opens, then reads as an empty file: refuse it rather
        // than report a scenario that ran to its end.
        std::error_code error;
        if (std::filesystem::is_directory(scenario, error)) {
            return UsageError("cannot read " + scenario + ": " + std::strerror(EISDIR));
        }
        file.open(scenario, std::ios::binary);
        if (!file) return UsageError("cannot read " + scenario + ": " + std::strerror(errno));
        in = &file;
    } else {
        options.interactive = kerbo::hostsim::StandardInputIsTerminal();
    }
    if (!kerbo::hostsim::EnterDirectory(dir)) {
        return UsageError("cannot enter " + dir + ": " + std::strerror(errno));
    }
    return kerbo::hostsim::RunScenario(*in, options);
}
