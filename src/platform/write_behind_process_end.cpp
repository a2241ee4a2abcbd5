#include "platform/write_behind_process_end.h"

#include <cstdlib>

#include "platform/write_behind_file_system.h"

namespace kerbo::platform {

// A process that ends without Unload (kerbo-host at the end of a scenario)
// still writes what it was handed: the exit handlers run while the I/O
// thread still does, and, registered after the platform's file system was
// made, this one runs before that is gone.
void WriteQueuedAtProcessEnd() {
    static const bool registered = std::atexit(StopWriteBehind) == 0;
    static_cast<void>(registered);
}

}  // namespace kerbo::platform
