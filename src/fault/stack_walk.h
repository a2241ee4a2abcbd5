// The call stack of a fault, walked from the fault's own registers (not the
// signal handler's) along the frame-pointer chain, every read checked.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdint>

#include "fault/fault_signals.h"

namespace kerbo::fault {

struct StackFrame {
    std::uintptr_t pc;     // the frame's code address (a return address after frame 0)
    std::uintptr_t frame;  // its frame pointer
};

// Fills at most `max` frames; returns how many. Stops where a read fails,
// the chain does not grow towards the stack's base, or a frame address is 0.
int WalkStack(const CpuRegisters& registers, StackFrame* frames, int max);

}  // namespace kerbo::fault
