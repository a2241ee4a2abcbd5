/*
 * Each step is a single system call; a failed mkdir goes unreported.
 */
#include "platform/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kerbo::platform {

void SafeMakeDirectory(const char* path) { mkdir(path, 0755); }

bool SafePathExists(const char* path) { return access(path, F_OK) == 0; }

}  // namespace kerbo::platform
