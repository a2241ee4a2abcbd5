#include "platform/safe_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::platform {

void SafeMakeDirectory(const char* path) { CreateDirectoryA(path, nullptr); }

bool SafePathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kerbo::platform
