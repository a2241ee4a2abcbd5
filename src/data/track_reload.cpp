#include "data/track_reload.h"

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

namespace kerbo::data {
namespace {

// One reload handed to the I/O thread, which fills `read` and `lines` and
// then sets `done`; only then does the server's thread look at them.
struct PendingReload {
    std::atomic<bool> done{false};
    TrackDirectoryRead read;
    std::vector<std::string> lines;  // the refused files', in order
    // The server thread's: what the INI store did since the hand-over.
    std::vector<StoredTrack> storedMeanwhile;
};

// In the order handed over; dropped when the write-behind layer stops
// (plugin/write_behind_saves.cpp).
std::deque<std::shared_ptr<PendingReload>> pendingReloads;

void LogTrackCount() { host::Log("    > Kerbo: %d tracks loaded.\n", TrackCount()); }

// Tracks no longer catalogued are freed on the I/O thread when it runs: a
// thousand large ones take about a millisecond to free, a fifth of a tick.
void FreeOffThisThread(std::vector<Track> tracks) {
    platform::WriteBehindFileSystem* const layer = platform::ActiveWriteBehind();
    if (layer == nullptr || tracks.empty()) return;
    auto held = std::make_shared<std::vector<Track>>(std::move(tracks));
    layer->HandOverJob([held](platform::FileSystem&) mutable { held.reset(); });
}

void Apply(PendingReload& reload) {
    host::LogCapturedLines(reload.lines);
    // A directory that could not be listed keeps the tracks in use.
    if (reload.read.listed) {
        FreeOffThisThread(ReplaceAllTracks(std::move(reload.read.tracks)));
        RedoStoredMeanwhile(reload.storedMeanwhile, [](const std::string& name, int position) {
            LoadTrackFile(TrackFilePath(name), position);
        });
    }
    LogTrackCount();
}

void NoteStored(const StoredTrack& stored) {
    for (const std::shared_ptr<PendingReload>& reload : pendingReloads) {
        reload->storedMeanwhile.push_back(stored);
    }
}

}  // namespace

void RedoStoredMeanwhile(const std::vector<StoredTrack>& storedMeanwhile,
                         const std::function<void(const std::string&, int)>& restore) {
    std::vector<std::string> touched;
    const auto touch = [&touched](const std::string& name) {
        if (std::find(touched.begin(), touched.end(), name) == touched.end()) {
            touched.push_back(name);
        }
    };
    const auto appendAsStored = [&restore](const std::string& name) {
        if (FindTrack(name) == -1) restore(name, -1);
    };
    for (const StoredTrack& stored : storedMeanwhile) {
        switch (stored.kind) {
            case StoredTrack::Kind::kSaved:
                appendAsStored(stored.name);
                touch(stored.name);
                break;
            case StoredTrack::Kind::kMoved: {
                Track* const moved = TrackAt(FindTrack(stored.name));
                if (moved != nullptr && FindTrack(stored.movedTo) == -1) {
                    moved->name = stored.movedTo;
                } else {
                    appendAsStored(stored.movedTo);
                }
                touch(stored.movedTo);
                break;
            }
            case StoredTrack::Kind::kDeleted:
                RemoveTrackAt(FindTrack(stored.name));
                break;
        }
    }
    // Only where catalogued: a name moved away (also a case-only rename,
    // one file under both names) is not read back in.
    for (const std::string& name : touched) {
        const int position = FindTrack(name);
        if (position != -1) restore(name, position);
    }
}

bool ListTrackFiles(platform::FileSystem& files, std::vector<std::string>& paths) {
    std::vector<platform::DirectoryEntry> entries;
    if (files.ListDirectory(kTracksDirectory, entries) == platform::FileStatus::kError) {
        host::Log("    > Kerbo: Failed to read \"%s\".", kTracksDirectory);
        host::LogFileFailureReason();
        return false;
    }
    for (const platform::DirectoryEntry& entry : entries) {
        if (!entry.isRegularFile || !IsTrackFileName(entry.name)) continue;
        paths.push_back(platform::JoinPath(kTracksDirectory, entry.name));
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
        Track track;
        if (ScanTrackFile(files, path, requiredLevels, track, text)) {
            read.tracks.push_back(std::move(track));
        }
    }
    return read;
}

void ReloadTrackDirectory() {
    host::Log("\n    > Kerbo: Reloading tracks in \"%s\"...", kTracksDirectory);
    platform::WriteBehindFileSystem* const layer = platform::ActiveWriteBehind();
    // Without the layer in use (a test's file system) the reload is done now.
    if (layer == nullptr || &platform::Files() != layer) {
        PendingReload now;
        now.read = ReadTrackDirectory(platform::Files(), settings.trackLevelCount);
        Apply(now);
        return;
    }
    auto reload = std::make_shared<PendingReload>();
    pendingReloads.push_back(reload);
    // The I/O thread gets the level count, never the settings themselves.
    layer->HandOverJob([reload, levels = settings.trackLevelCount](platform::FileSystem& files) {
        host::CapturedLines lines;
        reload->read = ReadTrackDirectory(files, levels);
        reload->lines = lines.Take();
        reload->done.store(true, std::memory_order_release);
    });
}

void NoteTrackSaved(std::string_view name) {
    NoteStored({StoredTrack::Kind::kSaved, std::string(name), {}});
}

void NoteTrackMoved(std::string_view from, std::string_view to) {
    NoteStored({StoredTrack::Kind::kMoved, std::string(from), std::string(to)});
}

void NoteTrackDeleted(std::string_view name) {
    NoteStored({StoredTrack::Kind::kDeleted, std::string(name), {}});
}

void ApplyFinishedReloads() {
    while (!pendingReloads.empty() &&
           pendingReloads.front()->done.load(std::memory_order_acquire)) {
        const std::shared_ptr<PendingReload> reload = std::move(pendingReloads.front());
        pendingReloads.pop_front();
        Apply(*reload);
    }
}

bool IsReloadPending() { return !pendingReloads.empty(); }

void ForgetPendingReloads() { pendingReloads.clear(); }

}  // namespace kerbo::data
