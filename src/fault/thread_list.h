// The process's other threads as the fault handler can see them without
// stopping them: their ids from /proc/self/task, and for a thread waiting
// in the kernel its stack and instruction pointers from the task's
// "syscall" file. A thread still running is read again for a little while,
// until it waits too.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdint>

namespace kerbo::fault {

struct ThreadState {
    long id;
    bool stopped;  // sp and ip are known
    std::uintptr_t sp;
    std::uintptr_t ip;
};

// Fills at most `max` threads other than `except`; returns how many.
int ListOtherThreads(long except, ThreadState* out, int max);

}  // namespace kerbo::fault
