// Real hardware faults on request, for the crash reporter's tests:
//   fault NATIVE segv|fpe|call   the plugin's next call of that server
//                                native faults inside the native
//   crash segv|fpe               kerbo-host faults on its own, outside any
//                                plugin call
// segv writes through a null pointer, fpe divides an integer by zero, call
// calls through a null function pointer (so the fault address is 0).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kerbo::hostsim {

// The action of a `fault` or `crash` line (its words, the command first);
// a malformed one ends the line with a LineError.
std::function<void()> ParseFaultCommand(const std::vector<std::string_view>& words);

// Called at the start of every server native: raises the fault armed for
// `native`, once.
void RaiseArmedFault(const char* native);

}  // namespace kerbo::hostsim
