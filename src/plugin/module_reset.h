// The module's global state back to what it is when the module is loaded:
// used by Load and by every test fixture, so nothing survives by accident.
#pragma once

namespace kerbo::plugin {

// Empty slots, no events, an empty catalogue, empty settings, no timers,
// maintenance off, no interface script; the interpreter wired to the layers
// above it. Calls no server native.
void ResetModuleState();

}  // namespace kerbo::plugin
