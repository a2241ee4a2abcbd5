/*
 * Runs the write-behind layer that saves files and reports failed saves to the console and the
 * editor. Reports are made on every tick and a last time at the stop.
 */
#include "plugin/write_behind_saves.h"

#include <string>
#include <vector>

#include "editor/save_outcome.h"
#include "host/log.h"
#include "platform/write_behind_file_system.h"
#include "store/ini/track_reload.h"

namespace kerbo::plugin {

void StartWriteBehindSaves() { platform::StartWriteBehind(); }

void LogFailedWriteBehindSaves() {
    platform::WriteBehindFileSystem* layer = platform::ActiveWriteBehind();
    if (layer == nullptr) return;
    // Listed before the failures are taken: a save that settles in between stays awaited, so its
    // failure can still be told.
    const std::vector<std::string> settled = editor::SettledTrackSaves(*layer);
    for (const platform::FailedWrite& failed : layer->TakeFailedWrites()) {
        host::Log("    > Kerbo: Failed to save \"%s\".", failed.path.c_str());
        host::LogFileFailureReason(failed.reason);
        editor::TellTrackSaveFailed(failed.path);
    }
    editor::ForgetTrackSaves(settled);
}

void StopWriteBehindSaves() {
    platform::WriteBehindFileSystem* layer = platform::ActiveWriteBehind();
    if (layer == nullptr) return;
    // Draining first brings out the last failures, which must be reported while the layer still
    // exists.
    layer->Drain();
    LogFailedWriteBehindSaves();
    platform::StopWriteBehind();
    // Read by the layer, and no tick comes to apply them: dropped, unlogged.
    store::ForgetPendingReloads();
}

}  // namespace kerbo::plugin
