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
// chdir; false with errno set on failure.
bool EnterDirectory(const std::string& path);

}  // namespace kerbo::hostsim
