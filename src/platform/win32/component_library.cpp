#include "platform/component_library.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
// clang-format on

namespace kerbo::platform {

namespace {
// CoUninitialize only balances a CoInitialize that succeeded (S_FALSE
// included: the thread had it already and the count went up).
bool started = false;
}  // namespace

void ComponentLibraryStart() {
    const HRESULT result = CoInitialize(nullptr);
    started = SUCCEEDED(result);
}

void ComponentLibraryStop() {
    if (!started) return;
    started = false;
    CoUninitialize();
}

}  // namespace kerbo::platform
