// The plugin's version and build stamp, shown by the load banner and the
// admin panel alike.
#pragma once

namespace kerbo::host {

inline constexpr const char* kVersionText = "0.11";
// The compiler's __DATE__ and __TIME__ of the build, one stamp for every text.
extern const char* const kBuildDate;
extern const char* const kBuildTime;

}  // namespace kerbo::host
