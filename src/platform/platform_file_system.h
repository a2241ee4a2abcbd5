// The platform's own file system: the one in use unless a test sets another.
#pragma once

#if defined(_WIN32)
#include "platform/win32/windows_file_system.h"
#else
#include "platform/posix_file_system.h"
#endif

namespace kerbo::platform {

#if defined(_WIN32)
using PlatformFileSystem = WindowsFileSystem;
#else
using PlatformFileSystem = PosixFileSystem;
#endif

}  // namespace kerbo::platform
