// Reads of this process's memory that fail instead of faulting: the crash
// reporter follows pointers it cannot trust (frame chains, a fault's stack).
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerbo::fault {

// Copies `size` bytes at `address` into `out`; false when any of them is
// not readable.
bool ReadMemory(std::uintptr_t address, void* out, std::size_t size);

}  // namespace kerbo::fault
