/*
 * Runs the four track-tool commands: checking track files, drawing a track's map, printing its top
 * list, and writing a web site of tracks and players. Each command first has the server's settings
 * loaded through UseSettings, and only then reads tracks; if that fails it stops with kCannotRun.
 * Tracks pass through ReadTrack, which yields either an accepted track or the console lines that
 * go with its rejection. Map and top need a single accepted track, while check and web carry on
 * past rejected ones. The int each command returns tells a rejected track from work that could not
 * be done.
 */
#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "console_capture.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "database_access.h"
#include "database_site.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "server_data.h"
#include "site.h"
#include "tool_output.h"
#include "top_table.h"
#include "track_map.h"
#include "track_warnings.h"

namespace kerbo::track {
namespace {

// kRejected means that a track was read and refused, or was not there; kCannotRun covers settings,
// directories, the database and output that failed, so a caller can tell a bad track from a run
// that proves nothing.
constexpr int kOk = 0;
constexpr int kRejected = 1;
constexpr int kCannotRun = 2;
constexpr std::string_view kSettingsName = "Settings.ini";

// Settings as the server loads them; on failure prints the server's lines
// and why the plugin would not load.
bool UseSettings(const std::string& given, const std::string& nearPath) {
    // A given path and a path to search near both go in; an empty result means that neither led to
    // a settings file.
    const std::string path = FindSettingsFile(given, nearPath);
    if (path.empty()) {
        Error(
            "no settings file: none at scriptfiles/Kerbo/Settings.ini or beside the tracks "
            "directory; give one with --settings FILE");
        return false;
    }
    std::vector<std::string> lines;
    // The collected lines are printed only on failure, so a successful load adds nothing to the
    // command's output.
    if (LoadServerSettings(path, &lines)) return true;
    PrintConsoleLines(lines);
    if (!platform::FileExists(path)) Error("settings file " + path + " does not exist");
    Error("the server would not load the plugin with the settings file " + path);
    return false;
}

// The level count is capped at the length of the level list: with a list size of 10 and 14 levels
// in the track, it reports 10. The timed count is not capped.
std::string Summary(const TrackRead& read) {
    const data::Track& t = read.track;
    return "accepted " + Shown(read.path) + ": track \"" + Shown(t.name) + "\", " +
           std::to_string(t.checkpoints.size()) + " checkpoints, " +
           std::to_string(t.objects.size()) + " objects, " +
           std::to_string(std::min(data::TrackLevelListSize(), t.levelInfo.levels.size())) +
           " levels (" + std::to_string(t.levelInfo.timedLevels.size()) + " timed), " +
           std::to_string(OccupiedTopPlaces(t)) + " top-list entries\n";
}

// Not rejections: the server loads such a track as it always has.
void PrintWarnings(const TrackRead& read) {
    for (const std::string& warning : TrackWarnings(read.track)) {
        Print("warning: \"" + Shown(read.path) + "\": " + Shown(warning) + "\n");
    }
}

// A track that the command needs accepted; prints the server's lines when
// it is not.
bool ReadAccepted(const std::string& path, data::Track* track) {
    // On failure *track is left untouched, so callers must return before using it.
    TrackRead read = ReadTrack(path);
    if (read.accepted) {
        *track = std::move(read.track);
        return true;
    }
    PrintConsoleLines(read.consoleLines);
    Error(platform::FileExists(path) ? "the server rejects " + path : "no track file at " + path);
    return false;
}

// Only nothing or an earlier map may be replaced: a mistyped output could
// be a track file, which the server would then skip.
bool MayDrawMapAt(const std::string& path) {
    platform::FileKind kind = platform::FileKind::kOther;
    // Only a definite kMissing counts as free. Any other status that is not kOk falls through to
    // the refusal, so a path that cannot be examined is never taken for an empty one.
    const platform::FileStatus there = platform::Files().Stat(path, kind);
    if (there == platform::FileStatus::kMissing) return true;
    std::string contents;
    // The order matters: contents are read only once the path is known to be a regular file, and
    // IsDrawnMap sees them only after a complete read.
    if (there == platform::FileStatus::kOk && kind == platform::FileKind::kRegularFile &&
        platform::Files().ReadFile(path, contents) == platform::FileStatus::kOk &&
        IsDrawnMap(contents)) {
        return true;
    }
    Error(path + " exists and is not a map kerbo-track drew; give --force to replace it");
    return false;
}

// What a rejected file is, where the server's lines alone would mislead:
// a settings file, or anything that is no track file by its name.
std::string WhyRejected(const std::string& file) {
    if (!platform::FileExists(file)) return ": no such file";
    const std::string_view name = platform::FileNameOf(file);
    const std::string expected = "; check expects track files (Tracks/NAME.ini) or their directory";
    // The sizes are compared first because this form of std::equal takes its length from name
    // alone and would read past the end of kSettingsName for a longer one. Case is ignored, so
    // "settings.INI" matches too.
    if (name.size() == kSettingsName.size() &&
        std::equal(name.begin(), name.end(), kSettingsName.begin(), [](char a, char b) {
            // tolower is undefined for negative values, which a plain char can hold for non-ASCII
            // bytes in a file name; hence the cast.
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        })) {
        return ": this is a settings file" + expected +
               ", and a settings file with --settings FILE";
    }
    if (!data::IsTrackFileName(name)) return ": not a track file by its name" + expected;
    return {};
}

bool WriteFile(const std::string& path, const std::string& contents) {
    if (platform::Files().ReplaceFile(path, contents) == platform::FileStatus::kOk) return true;
    Error("cannot write " + path);
    return false;
}

}  // namespace

// Needs at least one path, since front() is taken unchecked. The settings found near the first
// path serve for all the others.
int CheckCommand(const std::string& settingsFile, const std::vector<std::string>& paths) {
    if (!UseSettings(settingsFile, paths.front())) return kCannotRun;
    int rejected = 0;
    int checked = 0;
    bool unreadable = false;
    for (const std::string& path : paths) {
        std::vector<std::string> files;
        if (platform::DirectoryExists(path)) {
            TrackListing listing = ListTrackFiles(path);
            if (!listing.failure.empty()) {
                // Not a pass: nothing in it was checked.
                Error("cannot read the directory " + path + ": " + listing.failure);
                // The remaining paths are still checked, so one run reports on everything it can
                // reach.
                unreadable = true;
                continue;
            }
            files = std::move(listing.paths);
            if (files.empty()) Print("no track files in " + Shown(path) + "\n");
        } else {
            files.push_back(path);
        }
        for (const std::string& file : files) {
            // A path that is not a directory is counted even when no such file exists; it then
            // ends up among the rejected.
            ++checked;
            const TrackRead read = ReadTrack(file);
            if (read.accepted) {
                Print(Summary(read));
                PrintWarnings(read);
                continue;
            }
            ++rejected;
            PrintConsoleLines(read.consoleLines);
            Print("rejected " + Shown(file) + WhyRejected(file) + "\n");
        }
    }
    Print(std::to_string(checked) + " track files checked, " + std::to_string(rejected) +
          " rejected\n");
    // An unreadable directory outranks rejections: with two rejected tracks and one such directory
    // the result is 2, not 1. A directory without track files leaves the result at 0.
    if (unreadable) return kCannotRun;
    return rejected > 0 ? kRejected : kOk;
}

int MapCommand(const std::string& settingsFile, const std::string& trackFile,
               const std::string& output, bool force) {
    if (!UseSettings(settingsFile, trackFile)) return kCannotRun;
    data::Track track;
    if (!ReadAccepted(trackFile, &track)) return kRejected;
    // Asked before anything is drawn or written; force skips the look at the existing file
    // altogether.
    if (!force && !MayDrawMapAt(output)) return kCannotRun;
    return WriteFile(output, TrackMapSvg(track)) ? kOk : kCannotRun;
}

int TopCommand(const std::string& settingsFile, const std::string& trackFile) {
    if (!UseSettings(settingsFile, trackFile)) return kCannotRun;
    data::Track track;
    if (!ReadAccepted(trackFile, &track)) return kRejected;
    Print(TopTenTable(track));
    return kOk;
}

namespace {

// Has no failure result: rejected tracks only cost their own entry, and the site is built from
// what remains.
void ReadFilesSite(const std::string& kerbo, SiteData& site) {
    for (const std::string& file : TrackFilesIn(platform::JoinPath(kerbo, "Tracks"))) {
        TrackRead read = ReadTrack(file);
        if (read.accepted) {
            site.tracks.push_back(std::move(read.track));
        } else {
            // Left out, as the server leaves it out.
            PrintConsoleLines(read.consoleLines, true);
        }
    }
    std::vector<std::string> profileLines;
    site.players = ReadProfiles(platform::JoinPath(kerbo, "Players"), &profileLines);
    PrintConsoleLines(profileLines, true);
}

bool ReadSiteOfDatabase(const std::string& conninfo, SiteData& site) {
    DatabaseOpen open = OpenDatabase(conninfo);
    if (!open.connection) {
        Error(open.error);
        return false;
    }
    std::vector<std::string> lines;
    std::string error;
    const bool read = ReadDatabaseSite(*open.connection, site, lines, error);
    // Printed before the result is looked at, so lines gathered ahead of a failure are shown as
    // well.
    PrintConsoleLines(lines, true);
    if (!read) Error("cannot read the database: " + error);
    return read;
}

}  // namespace

// The build's time; SOURCE_DATE_EPOCH (seconds) sets it, as for any
// reproducible build.
std::string BuiltAt() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // The whole value must be a number: "86400" gives 1970-01-02 00:00 UTC, while "12abc", an
        // empty value or a negative one leaves the current time in place.
        if (*epoch != '\0' && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
    }
    char text[32] = "";
    // gmtime returns null for a time it cannot represent; the text then stays empty.
    if (const std::tm* utc = std::gmtime(&now)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", utc);
    }
    return text;
}

int WebCommand(const std::string& directory, const std::string& output, bool force,
               const std::string& conninfo) {
    const std::optional<std::string> kerbo = KerboDirectoryOf(directory);
    if (!kerbo) {
        Error("no Settings.ini in " + directory + " or in its scriptfiles/Kerbo directory");
        return kCannotRun;
    }
    // The exact path is known here, so there is no place to search near. The settings come from
    // the directory even when the tracks come from a database.
    if (!UseSettings(platform::JoinPath(*kerbo, "Settings.ini"), {})) return kCannotRun;

    SiteData site;
    site.builtAt = BuiltAt();
    // An empty conninfo selects the files; otherwise tracks and players both come from the
    // database, and a failed read ends the command before anything is written.
    if (conninfo.empty()) {
        ReadFilesSite(*kerbo, site);
    } else if (!ReadSiteOfDatabase(conninfo, site)) {
        return kCannotRun;
    }

    std::string error;
    if (!WriteSite(output, BuildSite(site), force, &error)) {
        Error(error);
        return kCannotRun;
    }
    Print("site written to " + Shown(output) + ": " + std::to_string(site.tracks.size()) +
          " tracks, " + std::to_string(site.players.size()) + " players\n");
    return kOk;
}

}  // namespace kerbo::track
