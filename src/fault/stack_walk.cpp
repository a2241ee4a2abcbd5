#include "fault/stack_walk.h"

#include "fault/module_lookup.h"
#include "fault/safe_memory.h"

namespace kerbo::fault {
namespace {

bool ReadWord(std::uintptr_t address, std::uintptr_t* value) {
    return ReadMemory(address, value, sizeof *value);
}

bool IsCode(std::uintptr_t pc) {
    ModuleAddress where{};
    return LookUpModule(pc, &where);
}

}  // namespace

int WalkStack(const CpuRegisters& registers, StackFrame* frames, int max) {
    if (max <= 0) return 0;
    std::uintptr_t pc = static_cast<std::uintptr_t>(registers.ip);
    std::uintptr_t fp = static_cast<std::uintptr_t>(registers.bp);
    int count = 0;
    frames[count++] = StackFrame{pc, fp};
    // A call through a bad pointer lands outside every image with the
    // caller's return address on top of the stack and its frame untouched.
    std::uintptr_t returnAddress = 0;
    if (!IsCode(pc) && ReadWord(static_cast<std::uintptr_t>(registers.sp), &returnAddress) &&
        IsCode(returnAddress)) {
        if (count < max) frames[count++] = StackFrame{returnAddress, fp};
    }
    while (count < max && fp != 0) {
        std::uintptr_t nextFp = 0;
        std::uintptr_t nextPc = 0;
        if (!ReadWord(fp, &nextFp) || !ReadWord(fp + sizeof(std::uintptr_t), &nextPc)) break;
        if (nextPc == 0 || nextFp == 0 || nextFp <= fp) break;
        frames[count++] = StackFrame{nextPc, nextFp};
        fp = nextFp;
    }
    return count;
}

}  // namespace kerbo::fault
