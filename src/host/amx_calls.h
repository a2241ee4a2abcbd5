// Thin calls through the server's script-machine function table, by slot.
#pragma once

#include <cstddef>

#include "abi/amx.h"
#include "host/module_state.h"

namespace kerbo::host {

// The table entry is cast to Fn without a check, so the type and the slot must belong together: a
// mismatched pair compiles and then calls with the wrong signature. AmxExports must be set before
// the first call.
template <typename Fn>
Fn AmxFunction(int slot) {
    return reinterpret_cast<Fn>(AmxExports[slot]);
}

// Gives the same cells twice: amxAddr is the script's address, which amx_Release takes back, and
// physAddr is the pointer to write through.
inline int amx_Allot(abi::Amx* amx, int cells, abi::cell* amxAddr, abi::cell** physAddr) {
    return AmxFunction<abi::AmxAllotFn>(abi::kAmxAllot)(amx, cells, amxAddr, physAddr);
}
inline int amx_FindNative(abi::Amx* amx, const char* name, int* index) {
    return AmxFunction<abi::AmxFindNativeFn>(abi::kAmxFindNative)(amx, name, index);
}
inline int amx_FindPublic(abi::Amx* amx, const char* name, int* index) {
    return AmxFunction<abi::AmxFindPublicFn>(abi::kAmxFindPublic)(amx, name, index);
}
inline int amx_GetAddr(abi::Amx* amx, abi::cell amxAddr, abi::cell** physAddr) {
    return AmxFunction<abi::AmxGetAddrFn>(abi::kAmxGetAddr)(amx, amxAddr, physAddr);
}
inline int amx_GetString(char* dest, const abi::cell* source, int useWchar, std::size_t size) {
    return AmxFunction<abi::AmxGetStringFn>(abi::kAmxGetString)(dest, source, useWchar, size);
}
inline int amx_Register(abi::Amx* amx, const abi::NativeInfo* list, int number) {
    return AmxFunction<abi::AmxRegisterFn>(abi::kAmxRegister)(amx, list, number);
}
// Frees by position, not by block: RunGuardedCall passes a saved heap top to drop whatever was
// allotted above it, and NativeCall releases its newest allotment first.
inline int amx_Release(abi::Amx* amx, abi::cell amxAddr) {
    return AmxFunction<abi::AmxReleaseFn>(abi::kAmxRelease)(amx, amxAddr);
}
inline int amx_SetString(abi::cell* dest, const char* source, int pack, int useWchar,
                         std::size_t size) {
    return AmxFunction<abi::AmxSetStringFn>(abi::kAmxSetString)(dest, source, pack, useWchar, size);
}

}  // namespace kerbo::host
