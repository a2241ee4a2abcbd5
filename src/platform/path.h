// Paths: the platform's separator, defined once, and joining.
#pragma once

#include <string>
#include <string_view>

// A string literal, so that fixed paths can be joined at compile time
// ("scriptfiles" KERBO_PATH_SEPARATOR "Kerbo"). Windows paths, also in
// console lines, use backslashes.
#if defined(_WIN32)
#define KERBO_PATH_SEPARATOR "\\"
#else
#define KERBO_PATH_SEPARATOR "/"
#endif

namespace kerbo::platform {

inline constexpr char kPathSeparator = KERBO_PATH_SEPARATOR[0];
// What separates a path's parts when one is taken apart: Windows takes '/'
// as well.
#if defined(_WIN32)
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// a + separator + b.
// An empty directory gives the name alone, never a path from the root.
std::string JoinPath(std::string_view directory, std::string_view name);

// The part before the last separator of kPathSeparators ("" when there is
// none).
std::string_view DirectoryOf(std::string_view path);
// The part after the last separator (the whole path when there is none).
std::string_view FileNameOf(std::string_view path);

}  // namespace kerbo::platform
