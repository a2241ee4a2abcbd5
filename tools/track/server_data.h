// A server's data files read with the plugin's own readers and settings,
// the plugin's console lines kept with each result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data/track.h"

namespace kerbo::track {

// The settings file to use: the one given, else the usual place relative to
// the working directory, else the Settings.ini beside the tracks directory
// that holds `trackPath` (empty: none found).
std::string FindSettingsFile(const std::string& given, const std::string& trackPath);

// Loads the settings into the plugin's settings, as the server does at load.
bool LoadServerSettings(const std::string& path, std::vector<std::string>* consoleLines);

struct TrackRead {
    std::string path;
    bool accepted = false;
    data::Track track;
    std::vector<std::string> consoleLines;  // what the server logs for it
};

TrackRead ReadTrack(const std::string& path);

// The files a server's scan of `directory` reads, in its order.
std::vector<std::string> TrackFilesIn(const std::string& directory);

struct TrackListing {
    std::vector<std::string> paths;  // as TrackFilesIn
    // The names of files a killed two-step rename left (NAME.ini.renaming).
    std::vector<std::string> renaming;
    // The system's reason when the directory is there but cannot be read.
    std::string failure;
};
TrackListing ListTrackFiles(const std::string& directory);

// The places of a top list that hold a time.
int OccupiedTopPlaces(const data::Track& track);

struct PlayerProfile {
    std::string name;  // the file name without ".ini" (GBK)
    data::PlayerSlot slot;
};

struct ProfileFile {
    std::string name;  // the file name without ".ini" (GBK), a plain file name
    std::string path;
};
// The profile files of the players directory, in the order of its listing.
std::vector<ProfileFile> ProfileFilesIn(const std::string& directory);

// A slot as fresh as a connecting player's (reset with the settings' level count).
data::PlayerSlot FreshPlayerSlot();

// Every profile file of the players directory, read into a slot as fresh as
// a connecting player's.
std::vector<PlayerProfile> ReadProfiles(const std::string& directory,
                                        std::vector<std::string>* consoleLines);

// The scriptfiles/Kerbo directory of a server directory, or the directory
// itself when it is one; nullopt when neither holds a Settings.ini.
std::optional<std::string> KerboDirectoryOf(const std::string& directory);

}  // namespace kerbo::track
