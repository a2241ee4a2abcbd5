// The minidump through the debug-help library's MiniDumpWriteDump: a normal
// dump of this process with the fault's exception information.
#include "fault/minidump_writer.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dbghelp.h>
// clang-format on

namespace kerbo::fault {

bool WriteMinidump(const char* path, const FaultEvent& fault) {
    // CREATE_NEW: a dump never replaces another.
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = static_cast<DWORD>(fault.threadId);
    exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(fault.context);
    exception.ClientPointers = TRUE;
    const BOOL written =
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                          exception.ExceptionPointers ? &exception : nullptr, nullptr, nullptr);
    CloseHandle(file);
    return written != FALSE;
}

}  // namespace kerbo::fault
