/*
 * Defines the bridge's shared pointers, null at first, and builds its timer queue on first use.
 */
#include "host/module_state.h"

namespace kerbo::host {

void** AmxExports = nullptr;
abi::Amx* InterfaceScript = nullptr;

platform::TimerQueue& Timers() {
    static platform::TimerQueue queue;
    return queue;
}

}  // namespace kerbo::host
