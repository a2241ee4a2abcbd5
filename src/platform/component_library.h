// Start and stop of the component object library. Linux has none; the calls
// stay so the lifecycle reads the same on every platform.
#pragma once

namespace kerbo::platform {

inline void ComponentLibraryStart() {}
inline void ComponentLibraryStop() {}

}  // namespace kerbo::platform
