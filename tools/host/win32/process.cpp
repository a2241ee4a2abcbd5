/*
 * Windows process services for the host: its own directory, binary standard streams, a last-chance
 * fault filter, terminal checks and changing directory.
 */
#include "process.h"

#include <fcntl.h>
#include <io.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::hostsim {

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit comes back cut, with the buffer size as its length, so that case
    // counts as failure too.
    if (length == 0 || length >= sizeof path) return std::string();
    std::string self(path, length);
    const std::size_t separator = self.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : self.substr(0, separator);
}

void UseBinaryStandardStreams() {
    // In text mode the C runtime would write each line feed as CR LF and take Ctrl-Z as the end of
    // input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

LONG WINAPI ServerFaultFilter(EXCEPTION_POINTERS*) {
    // Transcript lines still in the stdio buffer would be lost when the fault ends the process.
    std::fflush(stdout);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallServerFaultHandling() { SetUnhandledExceptionFilter(ServerFaultFilter); }

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

bool StandardOutputTakesColours() {
    if (_isatty(_fileno(stdout)) == 0) return false;
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Fails when standard output has no usable console; every later step must succeed too before
    // colours are reported as available.
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    return SetConsoleOutputCP(CP_UTF8) != 0;
}

bool EnterDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

}  // namespace kerbo::hostsim
