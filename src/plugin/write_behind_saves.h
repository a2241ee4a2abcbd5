// The module's saves go through the write-behind layer while it is loaded:
// started by Load, failed writes logged from ProcessTick on the server's
// thread, drained by Unload (and by every module reset).
#pragma once

namespace kerbo::plugin {

void StartWriteBehindSaves();
// One console line per file whose write failed twice; the old file stayed.
// A game master whose track save it was hears of it.
void LogFailedWriteBehindSaves();
// Waits for every save handed over, logs the failures, stops the I/O thread.
void StopWriteBehindSaves();

}  // namespace kerbo::plugin
