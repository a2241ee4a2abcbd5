// The real-time pump: a `wait` sleeps on the host's monotonic clock and, for
// a plugin that asked for ProcessTick, ticks it every 5 ms and once at the
// end, handling kicks and flushing the transcript after each tick.
#pragma once

namespace kerbo::hostsim {

void Wait(int ms);

}  // namespace kerbo::hostsim
