/*
 * Answers the host's questions about its own process through Linux and POSIX calls, keeping no
 * state between them.
 */
#include "process.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kerbo::hostsim {

std::string ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

// Nothing to switch: POSIX streams do not translate line ends.
void UseBinaryStandardStreams() {}

void InstallServerFaultHandling() {}

// False for a pipe or a file.
bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool StandardOutputTakesColours() { return isatty(STDOUT_FILENO) != 0; }

bool EnterDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

}  // namespace kerbo::hostsim
