/*
 * Joins and splits paths as plain text, without touching the disk. The two splitting functions
 * return views into the caller's path, so that text must outlive their results.
 */
#include "platform/path.h"

namespace kerbo::platform {

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path;
    if (directory.empty()) return std::string(name);
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    path += kPathSeparator;
    path.append(name);
    return path;
}

std::string_view DirectoryOf(std::string_view path) {
    const std::size_t separator = path.find_last_of(kPathSeparators);
    // "/x" has its separator at 0, so it gives "" just as "x" does.
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

std::string_view FileNameOf(std::string_view path) {
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace kerbo::platform
