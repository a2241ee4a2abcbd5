/*
 * Keeps the loaded tracks in one vector, where a track's index is its position. Removing a track
 * moves the later ones down by one, and appending can reallocate, so positions and TrackAt
 * pointers must be looked up again after such changes.
 */
#include "data/track_catalogue.h"

#include <utility>
#include <vector>

#include "ini/gbk.h"

namespace kerbo::data {
namespace {

// The module's track catalogue; emptied by the module reset
// (plugin/module_reset.cpp).
std::vector<Track> catalogue;

bool IsPosition(int position) {
    return position >= 0 && static_cast<std::size_t>(position) < catalogue.size();
}

}  // namespace

int FindTrack(std::string_view name) {
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int TrackCount() { return static_cast<int>(catalogue.size()); }

Track* TrackAt(int position) {
    return IsPosition(position) ? &catalogue[static_cast<std::size_t>(position)] : nullptr;
}

// Names are not compared here, so a second track of the same name is kept, but FindTrack still
// returns the first.
void AppendTrack(const Track& track) { catalogue.push_back(track); }

void ReplaceTrack(int position, const Track& track) {
    if (IsPosition(position)) catalogue[static_cast<std::size_t>(position)] = track;
}

void RemoveTrackAt(int position) {
    if (IsPosition(position)) catalogue.erase(catalogue.begin() + position);
}

void ClearTracks() { catalogue.clear(); }

std::vector<Track> ReplaceAllTracks(std::vector<Track> tracks) {
    // The old list leaves by value, so passing it back in restores the earlier catalogue.
    return std::exchange(catalogue, std::move(tracks));
}

bool IsTrackFileName(std::string_view fileName) {
    // The last dot decides: "a.b.ini" passes, and so does a bare ".ini".
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && fileName.substr(dot) == ".ini";
}

bool IsValidTrackName(std::string_view name) {
    constexpr std::string_view kRefused = "/\\\":*?<>|\t";
    // An empty name skips the loop and is accepted.
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = ini::GbkCharacterLength(name, at);
        const char last = name[at + length - 1];
        if (length == 1 ? kRefused.find(last) != std::string_view::npos : last == '|') return false;
        at += length;
    }
    return true;
}

}  // namespace kerbo::data
