// ReadProcessMemory on our own process fails, instead of faulting, on any
// byte that is not readable.
#include "fault/safe_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::fault {

bool ReadMemory(std::uintptr_t address, void* out, std::size_t size) {
    SIZE_T copied = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), out, size,
                             &copied) != 0 &&
           copied == size;
}

}  // namespace kerbo::fault
