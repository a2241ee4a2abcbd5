// Module-wide host-bridge state: what the server handed over at Load, the
// interface script through which server natives are called, and the timer
// queue that ProcessTick pumps.
#pragma once

#include "abi/amx.h"
#include "platform/timer_queue.h"

namespace kerbo::host {

extern void** AmxExports;          // plugin data entry 16
extern abi::Amx* InterfaceScript;  // none until a script defines Kerbo_Interface_Function
platform::TimerQueue& Timers();

}  // namespace kerbo::host
