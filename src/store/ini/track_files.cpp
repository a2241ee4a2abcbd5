#include "store/ini/track_files.h"

#include <utility>
#include <vector>

#include "data/settings.h"
#include "data/track_file.h"
#include "data/track_scan.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "store/ini/track_startup_scan.h"
#include "store/store_events.h"

namespace kerbo::store {

void ScanTrackDirectory() {
    TrackDirectoryRead read = ReadTrackDirectoryAtStartup(data::settings.trackLevelCount);
    Sink().Apply(TracksAppended{std::move(read.tracks)});
}

std::optional<data::Track> ReadTrackFileNamed(std::string_view name) {
    data::Track track;
    if (!data::ScanTrackFile(data::TrackFilePath(name), track)) return std::nullopt;
    return track;
}

bool ReadTrackFileToSink(std::string_view name) {
    std::optional<data::Track> track = ReadTrackFileNamed(name);
    if (!track) {
        Sink().Apply(TrackLeft{std::string(name)});
        return false;
    }
    Sink().Apply(TrackArrived{std::move(*track)});
    return true;
}

bool SaveTrackToFile(const data::Track& track) {
    if (data::WriteTrackFile(track)) return true;
    host::Log("    > Kerbo: Failed to save \"%s\".", data::TrackFilePath(track.name).c_str());
    host::LogFileFailureReason();
    return false;
}

// One step, before anything is written to the new name: one of the two
// names holds the track at every moment, also after a kill, and a case-only
// rename is the same step (where both names are one file, only the case
// changes). No file to move is no fault: the save writes a new one.
bool MoveTrackFile(std::string_view from, std::string_view to) {
    const std::string target = data::TrackFilePath(to);
    if (platform::Files().RenameFile(data::TrackFilePath(from), target) !=
        platform::FileStatus::kError) {
        return true;
    }
    host::Log("    > Kerbo: Failed to save \"%s\".", target.c_str());
    host::LogFileFailureReason();
    return false;
}

bool DeleteTrackFile(std::string_view name) {
    const std::string path = data::TrackFilePath(name);
    return platform::FileExists(path) &&
           platform::Files().RemoveFile(path) == platform::FileStatus::kOk;
}

}  // namespace kerbo::store
