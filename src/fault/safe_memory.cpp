#include "fault/safe_memory.h"

#include <sys/uio.h>
#include <unistd.h>

namespace kerbo::fault {

bool ReadMemory(std::uintptr_t address, void* out, std::size_t size) {
    if (size == 0) return true;
    if (address == 0 || address + size < address) return false;
    // The kernel checks the range and answers EFAULT; no signal is raised.
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return copied == static_cast<ssize_t>(size);
}

}  // namespace kerbo::fault
