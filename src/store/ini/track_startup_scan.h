// The start-up read of the tracks directory. The server is not running yet
// and the write-behind I/O thread is idle, so both take the files in turn,
// each the next not yet taken; the server's thread then puts the results
// together in the files' order: the same tracks and console lines, in the
// same order, as one thread reading them all.
#pragma once

#include "store/ini/track_reload.h"

namespace kerbo::store {

// Without the write-behind layer in use (a test's file system), the server's
// thread reads them all.
TrackDirectoryRead ReadTrackDirectoryAtStartup(int requiredLevels);

}  // namespace kerbo::store
