/*
 * Copies tracks and careers from a server's data files into a database and back again. Both
 * directions find the data directory and load the server's settings first, since reading a track
 * depends on them, and connect only after those checks pass. An import runs in one transaction
 * with a savepoint for each file; an export replaces files one at a time, with nothing to undo
 * those already written. An item that can't be carried over is named in an error, tallied and
 * passed over, and the tallies decide between exit status 0 and 1.
 */
#include "database_commands.h"

#include <functional>
#include <optional>

#include "console_capture.h"
#include "data/profile_file.h"
#include "data/track_file.h"
#include "database_access.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "server_data.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/schema.h"
#include "store/postgres/track_import.h"
#include "store/postgres/track_rows.h"
#include "store/postgres/transaction.h"
#include "tool_output.h"

namespace kerbo::track {
namespace {

constexpr int kOk = 0;
constexpr int kLeftOut = 1;
constexpr int kCannotRun = 2;

// Counts for one kind of item over a whole command. A leftOut above zero in either tally turns the
// exit status from 0 to 1.
struct Tally {
    int done = 0;
    int leftOut = 0;
};

// Drops the directory and the last four characters, so Tracks/Oval.ini gives Oval. The path must
// end in .ini, because the ending is cut by length and not looked for.
std::string NameOfTrackFile(const std::string& path) {
    const std::string file(platform::FileNameOf(path));
    return file.substr(0, file.size() - 4);  // ".ini"
}

// One file in its own savepoint: a file the database refuses (a text that
// is no GBK, say) is left out alone.
void ImportFile(store::Connection& connection, const std::string& path,
                const std::function<store::QueryResult(std::string)>& import, Tally& tally) {
    std::string text;
    if (platform::Files().ReadFile(path, text) != platform::FileStatus::kOk) {
        Error("cannot read " + path + ": " + platform::LastFileFailure() + ", left out");
        ++tally.leftOut;
        return;
    }
    // The import gets a copy of the text. Without the savepoint, one refused statement would leave
    // the surrounding PostgreSQL transaction aborted, and the files after it would fail too.
    const store::QueryResult result =
        store::InSavepoint(connection, "kerbo_import_file", [&] { return import(text); });
    if (result.ok) {
        ++tally.done;
        return;
    }
    Error(path + " left out: " + result.error);
    ++tally.leftOut;
}

// Only what the server would load: a row of a track it skips would have
// every server log that file's path for a database row. `readAs` is the
// path the server reads the file under.
bool ServerLoads(const std::string& path, const std::string& readAs) {
    std::string text;
    if (platform::Files().ReadFile(path, text) != platform::FileStatus::kOk) {
        Error("cannot read " + path + ": " + platform::LastFileFailure() + ", left out");
        return false;
    }
    std::vector<std::string> lines;
    {
        // The capture must end before the lines are printed, hence the inner block. A track that
        // loads returns from inside it, which drops whatever was logged on the way; the parsed
        // track serves only as a test and is thrown away.
        data::Track track;
        ConsoleCapture capture;
        if (data::ReadTrackText(std::move(text), readAs, track)) return true;
        lines = capture.Take();
    }
    PrintConsoleLines(lines, true);
    Error(path + " left out: the server skips it");
    return false;
}

// The path says where the bytes are, readAs what the server would call the file; they differ only
// for an interrupted rename. The row's name comes from readAs and is checked first, so a file with
// an unusable name is not read at all. A good file is read twice, once for the load test and once
// in ImportFile.
void ImportTrack(store::Connection& connection, const std::string& path, const std::string& readAs,
                 Tally& tracks) {
    const std::string name = NameOfTrackFile(readAs);
    if (!store::IsTrackRowName(name)) {
        Error(path + " left out: its name can't be a track's in the database");
        ++tracks.leftOut;
        return;
    }
    // ServerLoads has already printed the reason, so only the count is left to do here.
    if (!ServerLoads(path, readAs)) {
        ++tracks.leftOut;
        return;
    }
    ImportFile(
        connection, path,
        [&](std::string text) { return store::ImportTrackText(connection, name, text); }, tracks);
}

// A file a killed rename left between its steps: the server's Load gives it
// the name it was renamed to unless a file has that name, so it is imported
// under that name, the directory left as it is; else the server leaves it
// alone, and so does the import, naming it.
void ImportInterruptedRename(store::Connection& connection, const std::string& path,
                             Tally& tracks) {
    // Cuts the suffix by its length, so Tracks/Oval.ini.renaming gives Tracks/Oval.ini, and the
    // row is later named Oval. The path must therefore end in .renaming.
    const std::string target = path.substr(0, path.size() - std::string_view(".renaming").size());
    if (platform::FileExists(target)) {
        Error(path + " left out: left by an interrupted rename, and the server keeps " + target);
        ++tracks.leftOut;
        return;
    }
    Print("importing " + Shown(path) + " as " + Shown(target) +
          ": the server finishes its interrupted rename at load\n");
    ImportTrack(connection, path, target, tracks);
}

// Reports success whatever happens to single files: a failure is tallied within its own savepoint
// and must not cost the other files their import. Ordinary tracks go first, then interrupted
// renames, then careers.
store::QueryResult ImportFiles(store::Connection& connection, const std::string& kerbo,
                               const TrackListing& listing, Tally& tracks, Tally& careers) {
    for (const std::string& path : listing.paths) ImportTrack(connection, path, path, tracks);
    for (const std::string& path : listing.renaming) {
        ImportInterruptedRename(connection, path, tracks);
    }
    for (const ProfileFile& file : ProfileFilesIn(platform::JoinPath(kerbo, "Players"))) {
        ImportFile(
            connection, file.path,
            [&](std::string text) {
                // Careers are not tried with the plugin's loader first, as tracks are. The text is
                // parsed straight into a career and stored under the name the listing gives.
                return store::ReplaceCareer(connection, file.name,
                                            store::CareerOfFileText(std::move(text)));
            },
            careers);
    }
    return {true, {}, {}};
}

// With done 3 and leftOut 1 this gives "tracks: 3 imported, 1 left out" and a line break.
std::string TallyLine(const char* kind, const char* verb, const Tally& tally) {
    return std::string(kind) + ": " + std::to_string(tally.done) + " " + verb + ", " +
           std::to_string(tally.leftOut) + " left out\n";
}

// Prints the reason on failure, so that callers only have to return their status. The explicit
// move is needed because a member of a local object is not moved implicitly on return.
std::optional<store::Connection> Open(const std::string& conninfo) {
    DatabaseOpen open = OpenDatabase(conninfo);
    if (!open.connection) Error(open.error);
    return std::move(open.connection);
}

bool HoldsIniFiles(const std::string& directory) {
    std::vector<platform::DirectoryEntry> entries;
    (void)platform::Files().ListDirectory(directory, entries);  // none when missing
    for (const platform::DirectoryEntry& entry : entries) {
        const std::string& name = entry.name;
        // The length test keeps the subtraction from wrapping on short names, and a file called
        // just .ini does not count. The match is case-sensitive: Oval.ini counts, Oval.INI does
        // not.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) return true;
    }
    return false;
}

bool MakeDirectory(const std::string& path) {
    if (platform::DirectoryExists(path)) return true;
    if (platform::Files().MakeDirectory(path) == platform::FileStatus::kOk) return true;
    Error("cannot make the directory " + path);
    return false;
}

// A failed write is tallied and does not stop the export, so the next file is still tried.
void WriteExported(const std::string& path, const std::string& text, Tally& tally) {
    if (platform::Files().ReplaceFile(path, text) == platform::FileStatus::kOk) {
        ++tally.done;
        return;
    }
    Error("cannot write " + path);
    ++tally.leftOut;
}

// A row whose state differs from its document is written as the server
// writes a file it saves (every key it owns, formatted as it formats them),
// so that an export reads and looks as the INI files of a server that ran
// the same races; an unchanged row gives its document back as it stands.
// Needs the server's settings (the level count sizes the lists).
std::string TrackAsTheServerWrites(const store::TrackRow& row, std::string text) {
    if (text == row.document) return text;
    data::Track track;
    // Keeps the plugin's lines about this row off the console; they are dropped when the function
    // returns.
    ConsoleCapture quiet;
    // A row the plugin can't read is still exported, as the text built from the row without the
    // server's formatting.
    if (!data::ReadTrackText(text, data::TrackFilePath(row.name), track)) return text;
    return data::TrackText(track, row.document);
}

// The same rule as for tracks, but the career arrives already parsed, so the text need not be read
// back.
std::string CareerAsTheServerWrites(const store::StoredCareer& career, std::string text) {
    if (text == career.document) return text;
    return data::ProfileText(career.profile, career.document);
}

// Fetches the rows and the top tens before the first file is written, so a failed query leaves the
// track files untouched. False ends the whole command; a bad name or a failed write is only
// tallied.
bool ExportTracks(store::Connection& connection, const std::string& directory, Tally& tally) {
    const store::TrackRowsResult rows = store::ReadTrackRows(connection);
    const store::AllTopTensResult tops = store::AllTopTens(connection);
    if (!rows.ok || !tops.ok) {
        Error("cannot read the tracks: " + (rows.ok ? tops.error : rows.error));
        return false;
    }
    for (const store::TrackRow& row : rows.rows) {
        if (!store::IsTrackRowName(row.name)) {
            Error("the track \"" + row.name + "\" left out: its name can't be a file name");
            ++tally.leftOut;
            continue;
        }
        // A track with no entry in the map gets an empty top ten and is exported all the same.
        const auto top = tops.byTrack.find(row.name);
        std::string text = store::TrackFileText(
            row, top == tops.byTrack.end() ? std::vector<store::TopTenEntry>{} : top->second);
        WriteExported(platform::JoinPath(directory, row.name + ".ini"),
                      TrackAsTheServerWrites(row, std::move(text)), tally);
    }
    return true;
}

// Unlike the tracks, each career is queried on its own after the list of names. A failed read ends
// the export and leaves the files written so far in place.
bool ExportCareers(store::Connection& connection, const std::string& directory, Tally& tally) {
    const store::CareerNamesResult names = store::ListCareers(connection);
    if (!names.ok) {
        Error("cannot read the careers: " + names.error);
        return false;
    }
    for (const std::string& player : names.players) {
        // The name comes from the database and becomes part of a path, so it is checked before the
        // career is even read.
        if (!data::IsPlainFileName(player)) {
            Error("the career of \"" + player + "\" left out: the name can't be a file name");
            ++tally.leftOut;
            continue;
        }
        store::StoredCareer career;
        std::string error;
        const store::CareerRead read = store::ReadCareer(connection, player, career, error);
        if (read == store::CareerRead::kMissing) continue;  // removed since the list was read
        if (read == store::CareerRead::kFailed) {
            Error("cannot read the career of \"" + player + "\": " + error);
            return false;
        }
        WriteExported(platform::JoinPath(directory, player + ".ini"),
                      CareerAsTheServerWrites(career, store::CareerFileText(career)), tally);
    }
    return true;
}

}  // namespace

// The directory, the settings and the track listing are checked before connecting, so a fault in
// any of them leaves the database untouched.
int ImportCommand(const std::string& conninfo, const std::string& directory) {
    const std::optional<std::string> kerbo = KerboDirectoryOf(directory);
    if (!kerbo) {
        Error("no Settings.ini in " + directory + " or in its scriptfiles/Kerbo directory");
        return kCannotRun;
    }
    // The server's settings decide which tracks it loads.
    std::vector<std::string> settingsLines;
    if (!LoadServerSettings(platform::JoinPath(*kerbo, "Settings.ini"), &settingsLines)) {
        PrintConsoleLines(settingsLines, true);
        Error("the server would not load the plugin with " +
              platform::JoinPath(*kerbo, "Settings.ini") + ": nothing imported");
        return kCannotRun;
    }
    const std::string tracksDirectory = platform::JoinPath(*kerbo, "Tracks");
    const TrackListing listing = ListTrackFiles(tracksDirectory);
    if (!listing.failure.empty()) {
        Error("cannot read the directory " + tracksDirectory + ": " + listing.failure +
              ": nothing imported");
        return kCannotRun;
    }
    std::optional<store::Connection> connection = Open(conninfo);
    if (!connection) return kCannotRun;
    // The tables must be up to date before rows are written, so this comes ahead of the import's
    // transaction.
    const store::MigrationOutcome migrated = store::MigrateSchema(*connection);
    if (!migrated.ok) {
        Error("the database's schema: " + migrated.error);
        return kCannotRun;
    }
    Tally tracks;
    Tally careers;
    // The tallies are filled by reference while the transaction is open and printed only once it
    // has succeeded, since after a rollback the counts of imported files would be untrue.
    const store::QueryResult imported = store::InTransaction(
        *connection, [&] { return ImportFiles(*connection, *kerbo, listing, tracks, careers); });
    if (!imported.ok) {
        Error("nothing imported: " + imported.error);
        return kCannotRun;
    }
    Print(TallyLine("tracks", "imported", tracks) + TallyLine("careers", "imported", careers));
    // One track left out and no career gives 1 + 0 > 0, so status 1, although the other files are
    // in the database.
    return tracks.leftOut + careers.leftOut > 0 ? kLeftOut : kOk;
}

int ExportCommand(const std::string& conninfo, const std::string& directory, bool force) {
    const std::optional<std::string> found = KerboDirectoryOf(directory);
    if (!found) {
        Error("no Settings.ini in " + directory + " or in its scriptfiles/Kerbo directory");
        return kCannotRun;
    }
    const std::string kerbo = *found;
    std::vector<std::string> settingsLines;
    if (!LoadServerSettings(platform::JoinPath(kerbo, "Settings.ini"), &settingsLines)) {
        PrintConsoleLines(settingsLines, true);
        return kCannotRun;
    }
    const std::string tracksDirectory = platform::JoinPath(kerbo, "Tracks");
    const std::string playersDirectory = platform::JoinPath(kerbo, "Players");
    // Comes before connecting and before any directory is made, so a refused export changes
    // nothing. Files in either directory are enough to refuse; a missing directory counts as
    // holding none.
    if (!force && (HoldsIniFiles(tracksDirectory) || HoldsIniFiles(playersDirectory))) {
        Error(kerbo + " already holds track or profile files; give --force to replace them");
        return kCannotRun;
    }
    std::optional<store::Connection> connection = Open(conninfo);
    if (!connection) return kCannotRun;
    // Only checks the version: unlike the import, an export does not migrate the database it
    // reads.
    const std::string fault = store::SchemaVersionFault(*connection);
    if (!fault.empty()) {
        Error("the database's schema: " + fault);
        return kCannotRun;
    }
    // The parent comes first, because the other two are made inside it.
    if (!MakeDirectory(kerbo) || !MakeDirectory(tracksDirectory) ||
        !MakeDirectory(playersDirectory)) {
        return kCannotRun;
    }
    Tally tracks;
    Tally careers;
    // Evaluation stops at the first failure: when the tracks can't be read the careers are not
    // tried, and no tally is printed.
    if (!ExportTracks(*connection, tracksDirectory, tracks) ||
        !ExportCareers(*connection, playersDirectory, careers)) {
        return kCannotRun;
    }
    Print(TallyLine("tracks", "exported", tracks) + TallyLine("careers", "exported", careers));
    return tracks.leftOut + careers.leftOut > 0 ? kLeftOut : kOk;
}

}  // namespace kerbo::track
