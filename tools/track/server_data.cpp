/*
 * Finds and reads a server's settings, tracks and player profiles for the commands. The reading is
 * left to the data code, whose console lines are captured during a read and handed back beside the
 * result. Two pieces of global state are involved: LoadServerSettings replaces the current
 * settings, and FreshPlayerSlot overwrites slot 0 of the player table. As a fresh slot depends on
 * the level count in the settings, the settings are to be loaded before profiles are read.
 */
#include "server_data.h"

#include <string_view>

#include "console_capture.h"
#include "data/paths.h"
#include "data/profile_file.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kerbo::track {
namespace {

constexpr const char* kSettingsName = "Settings.ini";

bool IsSeparator(char c) {
    return std::string_view(platform::kPathSeparators).find(c) != std::string_view::npos;
}

// "Tracks/" and "Tracks//" name the directory "Tracks"; the root stays.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// Works on the text alone, without asking the file system: "Kerbo/Tracks/" gives "Kerbo", and
// "Tracks", having no separator, gives ".".
std::string ParentDirectory(const std::string& path) {
    const std::string named = WithoutTrailingSeparators(path);
    // Windows takes "scriptfiles/Kerbo/Tracks" as typed, too.
    const std::size_t slash = named.find_last_of(platform::kPathSeparators);
    if (slash == std::string::npos) return ".";
    // "a//b" has the parent "a", "/b" the root.
    return WithoutTrailingSeparators(named.substr(0, slash + 1));
}

// The length test keeps out a file called just ".ini", which would leave an empty name. Case
// counts, so "NAME.INI" is not taken.
bool EndsWithIni(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0;
}

}  // namespace

// A given path is returned unchecked, so a mistyped one shows up when it is loaded instead of
// being replaced by another file.
std::string FindSettingsFile(const std::string& given, const std::string& trackPath) {
    if (!given.empty()) return given;
    if (platform::FileExists(data::kSettingsPath)) return data::kSettingsPath;
    if (trackPath.empty()) return {};
    // For the file Kerbo/Tracks/a.ini this is Kerbo/Tracks, whose parent leads to
    // Kerbo/Settings.ini. A directory is itself taken as the tracks directory.
    const std::string tracks =
        platform::DirectoryExists(trackPath) ? trackPath : ParentDirectory(trackPath);
    const std::string beside = platform::JoinPath(ParentDirectory(tracks), kSettingsName);
    return platform::FileExists(beside) ? beside : std::string();
}

bool LoadServerSettings(const std::string& path, std::vector<std::string>* consoleLines) {
    ConsoleCapture capture;
    // The reset comes first so that the load does not start from what an earlier one left. The
    // capture is already running, so lines from either step are kept.
    data::ResetSettings();
    const bool loaded = data::LoadSettingsFile(path);
    *consoleLines = capture.Take();
    return loaded;
}

TrackRead ReadTrack(const std::string& path) {
    TrackRead read;
    read.path = path;
    ConsoleCapture capture;
    read.accepted = data::ReadTrackFile(path, read.track);
    // Taken for a refused file as well, so the caller can show what was logged about it.
    read.consoleLines = capture.Take();
    return read;
}

// Drops the failure text: a directory that cannot be read looks like an empty one here. Callers
// that must tell them apart use ListTrackFiles.
std::vector<std::string> TrackFilesIn(const std::string& directory) {
    return ListTrackFiles(directory).paths;
}

TrackListing ListTrackFiles(const std::string& directory) {
    TrackListing listing;
    std::vector<platform::DirectoryEntry> entries;
    // Only kError counts as a failure; a missing directory goes on to the loop and leaves the
    // failure text empty.
    if (platform::Files().ListDirectory(directory, entries) == platform::FileStatus::kError) {
        listing.failure = platform::LastFileFailure();
        // Callers can tell a failure only by this text, so it must not stay empty when the system
        // gives no reason.
        if (listing.failure.empty()) listing.failure = "cannot be read";
        return listing;
    }
    const std::string named = WithoutTrailingSeparators(directory);
    for (const platform::DirectoryEntry& entry : entries) {
        if (!entry.isRegularFile) continue;
        if (data::IsTrackFileName(entry.name)) {
            listing.paths.push_back(platform::JoinPath(named, entry.name));
        } else if (platform::IsRenamingFileName(entry.name) &&
                   entry.name.ends_with(".ini.renaming")) {
            listing.renaming.push_back(platform::JoinPath(named, entry.name));
        }
    }
    return listing;
}

int OccupiedTopPlaces(const data::Track& track) {
    int count = 0;
    for (const data::TopEntry& entry : track.topList) {
        if (entry.time < data::kEmptyTopTime) ++count;
    }
    return count;
}

std::vector<ProfileFile> ProfileFilesIn(const std::string& directory) {
    std::vector<ProfileFile> files;
    std::vector<platform::DirectoryEntry> entries;
    (void)platform::Files().ListDirectory(directory, entries);  // none when missing
    for (const platform::DirectoryEntry& entry : entries) {
        if (!entry.isRegularFile || !EndsWithIni(entry.name)) continue;
        ProfileFile file{entry.name.substr(0, entry.name.size() - 4),
                         platform::JoinPath(directory, entry.name)};
        if (data::IsPlainFileName(file.name)) files.push_back(std::move(file));
    }
    return files;
}

data::PlayerSlot FreshPlayerSlot() {
    // Uses slot 0 of the global table as scratch space, so what it held is lost. The caller gets a
    // copy, which later resets do not touch.
    data::ResetPlayerSlot(0);
    return data::PlayerSlotTable[0];
}

std::vector<PlayerProfile> ReadProfiles(const std::string& directory,
                                        std::vector<std::string>* consoleLines) {
    const data::PlayerSlot fresh = FreshPlayerSlot();
    std::vector<PlayerProfile> profiles;
    ConsoleCapture capture;
    for (const ProfileFile& file : ProfileFilesIn(directory)) {
        // Each profile starts from its own copy of the fresh slot, so values read from one file
        // cannot show up in the next. A file that fails to read is left out, but its console lines
        // stay.
        PlayerProfile profile{file.name, fresh};
        if (data::ReadProfileFile(file.path, profile.slot)) profiles.push_back(std::move(profile));
    }
    *consoleLines = capture.Take();
    return profiles;
}

std::optional<std::string> KerboDirectoryOf(const std::string& directory) {
    const std::string nested =
        platform::JoinPath(platform::JoinPath(directory, "scriptfiles"), "Kerbo");
    // The nested directory is tried first, so it wins when both places hold a settings file.
    if (platform::FileExists(platform::JoinPath(nested, kSettingsName))) return nested;
    if (platform::FileExists(platform::JoinPath(directory, kSettingsName))) return directory;
    return std::nullopt;
}

}  // namespace kerbo::track
