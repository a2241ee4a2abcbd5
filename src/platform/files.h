// File-system facilities the data files need.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kerbo::platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
// What separates a path's parts when reading one: Windows takes '/' too.
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

// a + separator + b.
// An empty directory gives the name alone, never a path from the root.
std::string JoinPath(std::string_view directory, std::string_view name);

bool FileExists(const std::string& path);  // a regular file
bool DirectoryExists(const std::string& path);
// True when nothing is at the path or a directory on the way is missing (a
// dangling link is something); false when something is there, readable or not.
bool NothingAtPath(const std::string& path);

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    // A regular file, or a symbolic link to one (so never a FIFO or a
    // dangling link). A link to a directory counts as a directory.
    bool isRegularFile = false;
};
// The entries of a directory (no "." or ".."), sorted by name in byte order;
// empty when it is missing.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);

bool DeleteFile(const std::string& path);
bool CreateDirectory(const std::string& path);  // one level
// (False when something already exists at the path, as on Windows.)

// The whole file, or false when it cannot be read (also when the path is
// not a regular file: a FIFO never blocks the reader).
bool ReadWholeFile(const std::string& path, std::string& contents);
// Replaces the file atomically (temporary file in the same directory,
// flushed to disk, renamed over the old one).
// The temporary file is created with O_EXCL under a name that does not end
// in ".ini", takes the mode of the file it replaces, and is removed on any
// failure. False when the directory does not exist or the path names a
// directory.
bool ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace kerbo::platform
