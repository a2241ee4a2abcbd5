// Start and stop of the component object library for the server's thread
// (CoInitialize / CoUninitialize on Windows; nothing on Linux, where the
// calls stay so that the lifecycle reads the same on every platform).
#pragma once

namespace kerbo::platform {

void ComponentLibraryStart();
void ComponentLibraryStop();

}  // namespace kerbo::platform
