#include "store/ini/track_startup_scan.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/track_scan.h"
#include "host/log.h"
#include "platform/write_behind_file_system.h"

namespace kerbo::store {
namespace {

// Shared by both threads: each file is taken by exactly one of them, which
// alone writes its places; the server's thread reads them once the I/O
// thread's job is done. The tracks are read in place, so that the accepted
// ones become the catalogue without a second array.
struct SharedScan {
    std::vector<std::string> paths;
    int requiredLevels = 0;
    std::atomic<std::size_t> next{0};
    std::vector<data::Track> tracks;
    std::vector<std::uint8_t> accepted;           // bytes: each thread writes its own
    std::vector<std::vector<std::string>> lines;  // a refusal's
};

void ScanUntaken(SharedScan& scan, platform::FileSystem& files) {
    std::string text;
    for (std::size_t i = scan.next++; i < scan.paths.size(); i = scan.next++) {
        host::CapturedLines lines;
        scan.accepted[i] =
            data::ScanTrackFile(files, scan.paths[i], scan.requiredLevels, scan.tracks[i], text)
                ? 1
                : 0;
        scan.lines[i] = lines.Take();
    }
}

}  // namespace

TrackDirectoryRead ReadTrackDirectoryAtStartup(int requiredLevels) {
    platform::WriteBehindFileSystem* const layer = platform::ActiveWriteBehind();
    if (layer == nullptr || &platform::Files() != layer) {
        return ReadTrackDirectory(platform::Files(), requiredLevels);
    }
    TrackDirectoryRead read;
    auto scan = std::make_shared<SharedScan>();
    scan->requiredLevels = requiredLevels;
    read.listed = ListTrackFiles(*layer, scan->paths);
    if (!read.listed) return read;
    scan->tracks.resize(scan->paths.size());
    scan->accepted.resize(scan->paths.size());
    scan->lines.resize(scan->paths.size());
    // The job runs after every save handed over before it, on the disk as
    // they left it; this thread reads through the layer, which sees them.
    layer->HandOverJob([scan](platform::FileSystem& disk) { ScanUntaken(*scan, disk); });
    ScanUntaken(*scan, *layer);
    layer->Drain();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < scan->paths.size(); ++i) {
        host::LogCapturedLines(scan->lines[i]);
        if (scan->accepted[i] == 0) continue;
        if (kept != i) scan->tracks[kept] = std::move(scan->tracks[i]);
        ++kept;
    }
    scan->tracks.resize(kept);
    read.tracks = std::move(scan->tracks);
    return read;
}

}  // namespace kerbo::store
