#include "store/ini/track_reload.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "data/paths.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "data/track_rejections.h"
#include "data/track_scan.h"
#include "host/log.h"
#include "platform/path.h"
#include "platform/write_behind_file_system.h"
#include "store/ini/track_files.h"
#include "store/store.h"
#include "store/store_events.h"
#include "store/stored_meanwhile.h"

namespace kerbo::store {
namespace {

// One reload handed to the I/O thread, which fills `read` and `lines` and
// then sets `done`; only then does the server's thread look at them.
struct PendingReload {
    std::atomic<bool> done{false};
    TrackDirectoryRead read;
    std::vector<std::string> lines;  // the refused files', in order
    // The server thread's: what the INI store did since the hand-over.
    std::vector<StoredTrackChange> storedMeanwhile;
};

// In the order handed over; dropped when the write-behind layer stops
// (plugin/write_behind_saves.cpp).
std::deque<std::shared_ptr<PendingReload>> pendingReloads;

void LogTrackCount() { host::Log("    > Kerbo: %d tracks loaded.\n", Sink().ShownTrackCount()); }

// Tracks no longer catalogued are freed on the I/O thread when it runs: a
// thousand large ones take about a millisecond to free, a fifth of a tick.
void FreeOffThisThread(std::vector<data::Track> tracks) {
    platform::WriteBehindFileSystem* const layer = platform::ActiveWriteBehind();
    if (layer == nullptr || tracks.empty()) return;
    auto held = std::make_shared<std::vector<data::Track>>(std::move(tracks));
    layer->HandOverJob([held](platform::FileSystem&) mutable { held.reset(); });
}

void Apply(PendingReload& reload) {
    host::LogCapturedLines(reload.lines);
    // A directory that could not be listed keeps the tracks in use.
    if (reload.read.listed) {
        // What was stored meanwhile is read again from its file.
        Sink().Apply(CatalogueReplaced{
            std::move(reload.read.tracks), std::move(reload.storedMeanwhile),
            [](const std::string& name, const data::Track*) { return ReadTrackFileNamed(name); },
            FreeOffThisThread});
    }
    LogTrackCount();
}

void NoteStored(const StoredTrackChange& stored) {
    for (const std::shared_ptr<PendingReload>& reload : pendingReloads) {
        reload->storedMeanwhile.push_back(stored);
    }
}

}  // namespace

bool ListTrackFiles(platform::FileSystem& files, std::vector<std::string>& paths) {
    std::vector<platform::DirectoryEntry> entries;
    if (files.ListDirectory(data::kTracksDirectory, entries) == platform::FileStatus::kError) {
        host::Log("    > Kerbo: Failed to read \"%s\".", data::kTracksDirectory);
        host::LogFileFailureReason();
        return false;
    }
    for (const platform::DirectoryEntry& entry : entries) {
        if (!entry.isRegularFile || !data::IsTrackFileName(entry.name)) continue;
        paths.push_back(platform::JoinPath(data::kTracksDirectory, entry.name));
    }
    return true;
}

TrackDirectoryRead ReadTrackDirectory(platform::FileSystem& files, int requiredLevels) {
    TrackDirectoryRead read;
    std::vector<std::string> paths;
    read.listed = ListTrackFiles(files, paths);
    // One allocation for the whole scan, not a copy of every track at each doubling.
    read.tracks.reserve(paths.size());
    std::string text;
    for (const std::string& path : paths) {
        data::Track track;
        if (data::ScanTrackFile(files, path, requiredLevels, track, text)) {
            read.tracks.push_back(std::move(track));
        }
    }
    return read;
}

void ReloadTrackDirectory() {
    host::Log("\n    > Kerbo: Reloading tracks in \"%s\"...", data::kTracksDirectory);
    platform::WriteBehindFileSystem* const layer = platform::ActiveWriteBehind();
    // Without the layer in use (a test's file system) the reload is done now.
    if (layer == nullptr || &platform::Files() != layer) {
        PendingReload now;
        now.read = ReadTrackDirectory(platform::Files(), data::settings.trackLevelCount);
        Apply(now);
        return;
    }
    auto reload = std::make_shared<PendingReload>();
    pendingReloads.push_back(reload);
    // The I/O thread gets the level count, never the settings themselves.
    layer->HandOverJob(
        [reload, levels = data::settings.trackLevelCount](platform::FileSystem& files) {
            host::CapturedLines lines;
            reload->read = ReadTrackDirectory(files, levels);
            reload->lines = lines.Take();
            reload->done.store(true, std::memory_order_release);
        });
}

void NoteTrackSaved(std::string_view name) {
    NoteStored({StoredTrackChange::Kind::kSaved, std::string(name), {}});
}

void NoteTrackMoved(std::string_view from, std::string_view to) {
    NoteStored({StoredTrackChange::Kind::kMoved, std::string(from), std::string(to)});
}

void NoteTrackDeleted(std::string_view name) {
    NoteStored({StoredTrackChange::Kind::kDeleted, std::string(name), {}});
}

void ApplyFinishedReloads() {
    while (!pendingReloads.empty() &&
           pendingReloads.front()->done.load(std::memory_order_acquire)) {
        const std::shared_ptr<PendingReload> reload = std::move(pendingReloads.front());
        pendingReloads.pop_front();
        Apply(*reload);
    }
}

void ForgetPendingReloads() { pendingReloads.clear(); }

}  // namespace kerbo::store
