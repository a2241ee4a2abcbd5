// The two file-system steps the fault handler takes before it writes a dump:
// no allocation, no lock, no error reporting.
#pragma once

namespace kerbo::platform {

// Creates the directory (one level); an existing one is left as it is.
void SafeMakeDirectory(const char* path);
// Whether anything (a file or a directory) stands at `path`.
bool SafePathExists(const char* path);

}  // namespace kerbo::platform
