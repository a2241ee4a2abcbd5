// What kerbo-host needs from its own process that differs between systems.
#pragma once

#include <string>

namespace kerbo::hostsim {

// The directory of the running kerbo-host, or "" when unknown.
std::string ExecutableDirectory();
// Standard streams carry the transcript byte for byte (no CRLF translation
// on Windows).
void UseBinaryStandardStreams();
bool StandardInputIsTerminal();
// Standard output is a terminal that shows colour escapes and UTF-8 (on
// Windows the console is switched to both; false where it cannot be).
bool StandardOutputTakesColours();
// Stands in for the server's own last-chance fault handling: on Windows an
// unhandled-exception filter, installed before the plugin's, whose verdict
// is "execute handler" (so a guarded fault is handled and any other ends the
// process); on Linux the default action of the fault signals.
void InstallServerFaultHandling();
// chdir; false with errno set on failure.
bool EnterDirectory(const std::string& path);

}  // namespace kerbo::hostsim
