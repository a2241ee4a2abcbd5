// Windows ends every other thread before a module's exit handlers run, so
// the I/O thread cannot drain the queue when the process exits: closing the
// console, logging off or shutting down first drains within the grace time
// Windows gives, and the module's process detach writes what is still queued
// on the exiting thread itself.
#include "platform/write_behind_process_end.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/write_behind_file_system.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace kerbo::platform {
namespace {

// Windows ends the process about 5 s after the event; the rest is left for
// the exit itself.
constexpr int kConsoleEndDrainMilliseconds = 4000;

BOOL WINAPI DrainOnConsoleEnd(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        DrainPendingWrites(kConsoleEndDrainMilliseconds);
    }
    return FALSE;  // the default handling (the end of the process) goes on
}

}  // namespace

void WriteQueuedAtProcessEnd() {
    static const bool registered = SetConsoleCtrlHandler(DrainOnConsoleEnd, TRUE) != 0;
    static_cast<void>(registered);
}

}  // namespace kerbo::platform

// `reserved` is non-null when the process exits: every other thread is gone
// then. Otherwise the module is being freed, after Unload or without it:
// nothing of it may be called afterwards, and an I/O thread still running
// drains first, so no second writer races it (under the loader lock it
// cannot be joined).
BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
    using namespace kerbo::platform;
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    if (reserved == nullptr) {
        SetConsoleCtrlHandler(DrainOnConsoleEnd, FALSE);
        if (WriteBehindFileSystem* layer = ActiveWriteBehind()) layer->Drain();
    }
    TakeOverWriteBehind();
    return TRUE;
}
