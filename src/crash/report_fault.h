// The one sequence every fault goes through, whatever the platform caught
// it with: the report appended to the report file, then the minidump. The
// platform's reporter decides what happens to the fault afterwards.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include "fault/fault_signals.h"

namespace kerbo::crash {

// Where the reports and dumps of this process go, from the executable's path;
// the platform's reporter calls it when it installs its hooks.
void PrepareFaultReports();

// Writes the report and the dump of `fault`; `playerRaised` marks a fault
// inside guarded work, which the guard handles afterwards. Two faults on two
// threads take turns, so their reports never interleave.
void ReportFault(const fault::FaultEvent& fault, bool playerRaised);

// The process is about to end: gives saves handed over but not yet written
// a little time (the I/O thread still runs; the wait only polls and sleeps).
void LetPendingSavesFinish();

}  // namespace kerbo::crash
