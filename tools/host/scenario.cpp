// Scenario runner: reads the scenario line by line and runs each line's
// action. The words and values of a line are in scenario_words, the commands
// in scenario_commands, `wait` and its ticks in realtime_pump. The language
// and the transcript are a contract (later work only adds to them),
// documented in one place: tests/e2e/README.md.
#include "scenario.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "interface_script.h"
#include "pretty.h"
#include "scenario_commands.h"
#include "scenario_words.h"
#include "transcript.h"

namespace kerbo::hostsim {

int RunScenario(std::istream& in, const RunOptions& options) {
    CommandTable commands(options.pluginPath);
    std::string raw;
    int number = 0;
    for (;;) {
        if (options.interactive) {
            std::fputs("kerbo> ", stderr);
            std::fflush(stderr);
        }
        if (!std::getline(in, raw)) {
            if (options.interactive) std::fputs("\n", stderr);
            break;
        }
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (number == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
        const Line line = Split(raw);
        // What a person typed is on the screen already.
        if (PrettyTranscript() && !options.interactive) Emit(PrettyScenarioLine(raw));
        if (Skipped(line)) continue;
        try {
            bool needsStart = true;
            const Action action = commands.parse(line, &needsStart);
            if (needsStart) commands.startIfNeeded();
            action();
            if (const std::optional<std::string> overflow = TakeHeapOverflow()) Fail(*overflow);
            FlushTranscript();
        } catch (const std::runtime_error& error) {
            FlushTranscript();
            std::fprintf(stderr, "line %d: %s\n", number, error.what());
            if (!options.interactive) return 1;
        }
    }
    FlushTranscript();
    return 0;
}

}  // namespace kerbo::hostsim
