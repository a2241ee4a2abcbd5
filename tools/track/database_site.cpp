/*
 * Fills the site's data from a database. The schema version is checked first, then the tracks are
 * read and sorted by name, then the careers. A failure at any of these steps returns false with
 * the error set, and the site may by then hold part of the data, so the caller must go by the
 * result.
 */
#include "database_site.h"

#include <algorithm>

#include "console_capture.h"
#include "data/profile_file.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/schema.h"
#include "store/postgres/track_rows.h"

namespace kerbo::track {
namespace {

// The file listing's order, whatever the database's collation.
template <typename T, typename Name>
void SortByName(std::vector<T>& items, Name name) {
    // Compares names byte by byte, so Zed comes before alpha. Equal names keep the order they were
    // read in.
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return name(a) < name(b); });
}

bool ReadPlayers(store::Connection& connection, std::vector<PlayerProfile>& players,
                 std::string& error) {
    store::CareerNamesResult names = store::ListCareers(connection);
    if (!names.ok) {
        error = names.error;
        return false;
    }
    // Each player starts from a copy of this one slot, so values read for one career can't carry
    // over to the next.
    const data::PlayerSlot fresh = FreshPlayerSlot();
    for (const std::string& name : names.players) {
        if (!data::IsPlainFileName(name)) continue;  // as the server: no profile for it
        store::StoredCareer career{fresh, {}};
        if (store::ReadCareer(connection, name, career, error) == store::CareerRead::kFailed) {
            return false;
        }
        PlayerProfile player{name, fresh};
        data::ReadProfileText(store::CareerFileText(career), data::ProfilePath(name), player.slot);
        players.push_back(std::move(player));
    }
    return true;
}

}  // namespace

bool ReadDatabaseSite(store::Connection& connection, SiteData& site,
                      std::vector<std::string>& consoleLines, std::string& error) {
    error = store::SchemaVersionFault(connection);
    if (!error.empty()) return false;
    // Starts before the first row is read, so lines logged for tracks and careers are both kept.
    // They are handed over only on success.
    ConsoleCapture capture;
    store::StoredTracksResult tracks = store::ReadStoredTracks(connection);
    if (!tracks.ok) {
        error = tracks.error;
        return false;
    }
    for (store::StoredTrack& stored : tracks.tracks) site.tracks.push_back(std::move(stored.track));
    SortByName(site.tracks, [](const data::Track& t) -> const std::string& { return t.name; });
    if (!ReadPlayers(connection, site.players, error)) return false;
    SortByName(site.players, [](const PlayerProfile& p) -> const std::string& { return p.name; });
    consoleLines = capture.Take();
    return true;
}

}  // namespace kerbo::track
