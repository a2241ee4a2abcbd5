#include "data/track_catalogue.h"

#include <utility>
#include <vector>

#include "data/paths.h"
#include "data/settings.h"
#include "data/store.h"
#include "data/track_file.h"
#include "data/track_reload.h"
#include "data/track_scan.h"
#include "data/track_startup_scan.h"
#include "host/log.h"
#include "ini/gbk.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kerbo::data {
namespace {

// The module's track catalogue; emptied by the module reset
// (plugin/module_reset.cpp).
std::vector<Track> catalogue;

bool IsPosition(int position) {
    return position >= 0 && static_cast<std::size_t>(position) < catalogue.size();
}

}  // namespace

void ScanTrackDirectory() {
    TrackDirectoryRead read = ReadTrackDirectoryAtStartup(settings.trackLevelCount);
    if (catalogue.empty()) {
        catalogue = std::move(read.tracks);
        return;
    }
    catalogue.reserve(catalogue.size() + read.tracks.size());
    for (Track& track : read.tracks) catalogue.push_back(std::move(track));
}

void ReloadTracks() { ActiveStore().ReloadTracks(); }

bool LoadTrackFile(const std::string& path, int position) {
    Track track;
    if (!ScanTrackFile(path, track)) {
        if (position != -1) RemoveTrackAt(position);
        return false;
    }
    if (position == -1) {
        catalogue.push_back(std::move(track));
    } else if (IsPosition(position)) {
        catalogue[static_cast<std::size_t>(position)] = std::move(track);
    }
    return true;
}

bool LoadTrackByName(std::string_view name) { return ActiveStore().ReloadTrack(name); }

int FindTrack(std::string_view name) {
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool SaveTrack(std::string_view name, TrackChange change) {
    const int position = FindTrack(name);
    if (position == -1) return false;
    return ActiveStore().SaveTrack(catalogue[static_cast<std::size_t>(position)], change);
}

bool SaveTrackToFile(const Track& track) {
    if (WriteTrackFile(track)) return true;
    host::Log("    > Kerbo: Failed to save \"%s\".", TrackFilePath(track.name).c_str());
    host::LogFileFailureReason();
    return false;
}

bool MoveTrack(std::string_view from, std::string_view to) {
    return ActiveStore().MoveTrack(from, to);
}

// One step, before anything is written to the new name: one of the two
// names holds the track at every moment, also after a kill, and a case-only
// rename is the same step (where both names are one file, only the case
// changes). No file to move is no fault: the save writes a new one.
bool MoveTrackFile(std::string_view from, std::string_view to) {
    const std::string target = TrackFilePath(to);
    if (platform::Files().RenameFile(TrackFilePath(from), target) != platform::FileStatus::kError) {
        return true;
    }
    host::Log("    > Kerbo: Failed to save \"%s\".", target.c_str());
    host::LogFileFailureReason();
    return false;
}

bool DeleteTrack(std::string_view name) {
    if (FindTrack(name) == -1) return false;
    return ActiveStore().DeleteTrack(name);
}

bool DeleteTrackFile(std::string_view name) {
    const std::string path = TrackFilePath(name);
    return platform::FileExists(path) &&
           platform::Files().RemoveFile(path) == platform::FileStatus::kOk;
}

int TrackCount() { return static_cast<int>(catalogue.size()); }

Track* TrackAt(int position) {
    return IsPosition(position) ? &catalogue[static_cast<std::size_t>(position)] : nullptr;
}

void AppendTrack(const Track& track) { catalogue.push_back(track); }

void ReplaceTrack(int position, const Track& track) {
    if (IsPosition(position)) catalogue[static_cast<std::size_t>(position)] = track;
}

void RemoveTrackAt(int position) {
    if (IsPosition(position)) catalogue.erase(catalogue.begin() + position);
}

void ClearTracks() { catalogue.clear(); }

std::vector<Track> ReplaceAllTracks(std::vector<Track> tracks) {
    return std::exchange(catalogue, std::move(tracks));
}

bool IsTrackFileName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && fileName.substr(dot) == ".ini";
}

bool IsValidTrackName(std::string_view name) {
    constexpr std::string_view kRefused = "/\\\":*?<>|\t";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = ini::GbkCharacterLength(name, at);
        const char last = name[at + length - 1];
        if (length == 1 ? kRefused.find(last) != std::string_view::npos : last == '|') return false;
        at += length;
    }
    return true;
}

}  // namespace kerbo::data
