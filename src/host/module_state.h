// Module-wide host-bridge state: what the server handed over at Load, the
// interface script through which server natives are called, and the timer
// queue that ProcessTick pumps. The module reset (plugin/module_reset.cpp)
// forgets the script and clears the queue; the exports are Load's.
#pragma once

#include "abi/amx.h"
#include "platform/timer_queue.h"

namespace kerbo::host {

extern void** AmxExports;          // plugin data entry 16
extern abi::Amx* InterfaceScript;  // none until a script defines Kerbo_Interface_Function
platform::TimerQueue& Timers();

}  // namespace kerbo::host
