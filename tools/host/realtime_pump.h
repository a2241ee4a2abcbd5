// The real-time pump: a `wait` sleeps on the host's monotonic clock and, for
// a plugin that asked for ProcessTick or while bots drive, steps every 5 ms
// and once at the end: the bots move, the plugin ticks, kicks are handled and
// the transcript is flushed.
#pragma once

namespace kerbo::hostsim {

void Wait(int ms);

}  // namespace kerbo::hostsim
