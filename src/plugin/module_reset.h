// The module's global state back to what it is when the module is loaded:
// used by Load and by every test fixture, so nothing survives by accident.
#pragma once

namespace kerbo::plugin {

// Empty slots, no events, an empty catalogue, fresh settings and dump
// budget, no timers, no kept track documents, maintenance off, no interface
// script and no native looked up; the interpreter wired to the layers above
// it. Calls no server native, but to tell a game master of a track save
// that failed meanwhile. The steps and their order are in module_reset.cpp.
void ResetModuleState();

}  // namespace kerbo::plugin
