/*
 * Turns tracks and player profiles into a set of HTML, CSS and SVG files held in memory, then
 * writes them to disk as a separate step. BuildSite first gives each distinct name a page name,
 * because the links on a page may point to pages built later. The page functions then assemble
 * strings from small cell, row and table helpers, looking up links in the shared Names. Text from
 * the data files passes through the GBK-to-HTML functions before it is joined to markup. WriteSite
 * expects the finished list and creates the directories before the files in them.
 */
#include "site.h"

#include <algorithm>
#include <map>

#include "data/settings.h"
#include "html_text.h"
#include "levels.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "race/scoring.h"
#include "track_map.h"

namespace kerbo::track {
namespace {

// Names are player input of any length: one without a blank wraps anywhere
// rather than widening its table past the screen. Only names, and not below
// a few characters: headings and times in a squeezed table stay whole.
constexpr const char* kStyle =
    R"(body { background: #151a24; color: #e6e9ef; font-family: sans-serif; margin: 0 auto; max-width: 1100px; padding: 24px; }
a { color: #7cc4ff; }
h1 { margin: 0 0 4px; }
.sub { color: #9aa3b5; margin: 0 0 20px; }
table { border-collapse: collapse; margin: 8px 0 24px; }
th, td { border-bottom: 1px solid #2c3445; padding: 6px 12px; text-align: left; vertical-align: middle; }
th { color: #9aa3b5; font-weight: normal; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
img.thumb { width: 200px; border: 1px solid #2c3445; display: block; }
img.map { max-width: 100%; border: 1px solid #2c3445; }
.description { background: #1d2330; border-left: 3px solid #4fc3f7; padding: 8px 12px; margin: 0 0 16px; }
nav { margin-bottom: 16px; }
h1, .sub, .description, td.name { overflow-wrap: anywhere; }
td.name { min-width: 8em; }
)";

// Pages of the names that have one, so that links point only where a page
// is.
struct Names {
    // The keys are names as the data files hold them, not yet converted to HTML; the values carry
    // neither directory nor extension. The same page name serves a track's ".html" and ".svg".
    std::map<std::string, std::string> tracks;  // name -> page name
    std::map<std::string, std::string> players;
};

// `title` and `body` are inserted as they are, so they must already be HTML. `root` is the way
// back to the site's top directory: empty for the index, "../" for pages in "tracks/" or
// "players/".
std::string Page(const std::string& title, const std::string& root, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           title + "</title>\n<link rel=\"stylesheet\" href=\"" + root +
           "style.css\">\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// Takes finished HTML and converts nothing; a caller with a raw name has to convert it first.
std::string Cell(const std::string& html, bool number = false) {
    return std::string(number ? "<td class=\"num\">" : "<td>") + html + "</td>";
}

// A cell that holds a name (player input).
std::string NameCell(const std::string& html) { return "<td class=\"name\">" + html + "</td>"; }

std::string NumCell(long long value) { return Cell(std::to_string(value), true); }

std::string Head(std::initializer_list<const char*> names) {
    std::string row = "<tr>";
    for (const char* name : names) row += std::string("<th>") + name + "</th>";
    return row + "</tr>\n";
}

// The lookup uses the raw name, and only the shown text is converted. A track without a page, such
// as one that a profile still remembers but the site data lacks, comes out as plain text instead
// of a dead link.
std::string TrackLink(const Names& names, const std::string& track, const std::string& root) {
    const auto page = names.tracks.find(track);
    if (page == names.tracks.end()) return GbkToHtml(track);
    return "<a class=\"track\" href=\"" + root + "tracks/" + page->second + ".html\">" +
           GbkToHtml(track) + "</a>";
}

std::string PlayerLink(const Names& names, const std::string& player, const std::string& root) {
    // Top lists can name players whose profile is not in the site data; these get plain text too.
    const auto page = names.players.find(player);
    if (page == names.players.end()) return GbkToHtml(player);
    return "<a class=\"player\" href=\"" + root + "players/" + page->second + ".html\">" +
           GbkToHtml(player) + "</a>";
}

std::string LevelHtml(int level) { return GbkToHtml(LevelName(level)); }

// Looks at the first place alone, so it relies on the top list being ordered fastest first. The
// pointer refers into `track` and is valid only as long as that track is; nullptr means that the
// first place is empty.
const data::TopEntry* BestEntry(const data::Track& track) {
    const data::TopEntry& first = track.topList[0];
    return first.time < data::kEmptyTopTime ? &first : nullptr;
}

std::string TrackRow(const Names& names, const data::Track& track) {
    // `at` throws for an unknown name, so the track must have been registered in Names beforehand,
    // as BuildSite does for every track.
    const std::string& page = names.tracks.at(track.name);
    const data::TopEntry* best = BestEntry(track);
    // The index lies in the top directory, hence the "tracks/" prefix here and the empty root for
    // the links.
    return "<tr>" +
           Cell("<a href=\"tracks/" + page + ".html\"><img class=\"thumb\" src=\"tracks/" + page +
                ".svg\" alt=\"map of " + GbkToHtml(track.name) + "\"></a>") +
           NameCell(TrackLink(names, track.name, "")) + NameCell(GbkToHtml(track.Designer)) +
           NumCell(track.PlayCount) +
           NameCell(best ? TimeText(best->time) + " s (" + PlayerLink(names, best->name, "") + ")"
                         : "&#8212;") +
           NumCell(static_cast<long long>(track.checkpoints.size())) + "</tr>\n";
}

std::string PlayerRow(const Names& names, const PlayerProfile& p) {
    // Computed once, because the level column is derived from the same rating that is shown beside
    // it.
    const int r = race::rating(p.slot);
    return "<tr>" + NameCell(PlayerLink(names, p.name, "")) + NumCell(p.slot.TotalScore) +
           NumCell(r) + NumCell(race::PlayerLevelFor(r)) + NumCell(p.slot.FinishedCount) +
           NumCell(p.slot.TopRanks) + "</tr>\n";
}

// Tracks keep the order of the site data, while players follow `ranking`, which the caller has
// sorted. The counts in the subtitle are those of the data, so a track name held twice counts
// twice and also gets two rows.
std::string IndexPage(const Names& names, const SiteData& data,
                      const std::vector<const PlayerProfile*>& ranking) {
    std::string body = "<h1>Race rankings</h1>\n<p class=\"sub\">" +
                       std::to_string(data.tracks.size()) + " tracks, " +
                       std::to_string(data.players.size()) + " players</p>\n";
    body += "<h2>Tracks</h2>\n<table class=\"tracks\">\n" +
            Head({"Map", "Track", "Designer", "Plays", "Best time", "Checkpoints"});
    for (const data::Track& track : data.tracks) body += TrackRow(names, track);
    body += "</table>\n<h2>Players</h2>\n<table class=\"players\">\n" +
            Head({"Player", "Total score", "Rating", "Level", "Finishes", "Top-ten entries"});
    for (const PlayerProfile* p : ranking) body += PlayerRow(names, *p);
    body += "</table>\n";
    return Page("Race rankings", "", body);
}

std::string LevelsTable(const data::Track& track) {
    std::string html = "<table class=\"levels\">\n" + Head({"Level", "Time limit", "Score"});
    // The settings' level list and the track's own list can differ in length. Only indexes present
    // in both are shown: with 5 levels in the settings and 3 in the track, rows 0 to 2 appear.
    const std::size_t count = std::min(data::TrackLevelListSize(), track.levelInfo.levels.size());
    for (std::size_t i = 0; i < count; ++i) {
        const data::TrackLevel& level = track.levelInfo.levels[i];
        // A time limit of exactly 0 is shown as "none" rather than as a time.
        html += "<tr>" + Cell(LevelHtml(static_cast<int>(i))) +
                Cell(level.timeLimit != 0.0f ? TimeText(level.timeLimit) + " s" : "none", true) +
                NumCell(level.score) + "</tr>\n";
    }
    return html + "</table>\n<p>Score correction for running out of time: " +
           std::to_string(track.levelInfo.FailedScoreFix) + "</p>\n";
}

std::string TopTable(const Names& names, const data::Track& track) {
    std::string html = "<table class=\"top\">\n" + Head({"Place", "Player", "Time", "Vehicle",
                                                         "Health", "Set at level", "Worth level"});
    int shown = 0;
    // Empty places are skipped without renumbering: if only indexes 0 and 2 hold times, the rows
    // read 1 and 3.
    for (int place = 0; place < data::kTopListSize; ++place) {
        const data::TopEntry& e = track.topList[static_cast<std::size_t>(place)];
        // Written as a negated "less than" so that a NaN time, for which every comparison is
        // false, is skipped as well.
        if (!(e.time < data::kEmptyTopTime)) continue;
        ++shown;
        // The two level columns answer different questions: `e.level` is stored with the entry,
        // while LevelWorth derives a level from the track and the time when the page is built.
        html += "<tr>" + NumCell(place + 1) + NameCell(PlayerLink(names, e.name, "../")) +
                Cell(TimeText(e.time) + " s", true) + NumCell(e.vehicleModel) +
                Cell(TimeText(e.vehicleHealth), true) + Cell(LevelHtml(e.level)) +
                Cell(LevelHtml(LevelWorth(track, e.time))) + "</tr>\n";
    }
    // The colspan has to match the seven headings above.
    if (shown == 0) html += "<tr><td colspan=\"7\">No times yet.</td></tr>\n";
    return html + "</table>\n";
}

std::string TrackPage(const Names& names, const data::Track& track) {
    // The map lies in the same directory as the page, so its source needs no prefix, unlike the
    // links that go through "../".
    const std::string& page = names.tracks.at(track.name);
    const std::string name = GbkToHtml(track.name);
    std::string body = "<nav><a href=\"../index.html\">All tracks and players</a></nav>\n<h1>" +
                       name + "</h1>\n<p class=\"sub\">by " + GbkToHtml(track.Designer) +
                       " &#183; played " + std::to_string(track.PlayCount) + " times &#183; " +
                       std::to_string(track.checkpoints.size()) + " checkpoints &#183; " +
                       std::to_string(track.objects.size()) + " objects &#183; interior " +
                       std::to_string(track.Interior) + "</p>\n";
    // Descriptions take the colour-aware conversion, while names take the plain one.
    body += "<div class=\"description\">" + GbkToHtmlWithColours(track.Description) + "</div>\n";
    body += "<h2>Levels</h2>\n" + LevelsTable(track);
    body += "<h2>Top ten</h2>\n" + TopTable(names, track);
    body +=
        "<h2>Map</h2>\n<img class=\"map\" src=\"" + page + ".svg\" alt=\"map of " + name + "\">\n";
    return Page(name, "../", body);
}

// Shows two parallel figures, the rating and the rank rating, each turned into a level by the same
// PlayerLevelFor.
std::string CareerTable(const data::PlayerSlot& s) {
    const int r = race::rating(s);
    const int rr = race::rankRating(s);
    auto row = [](const char* label, long long value) {
        return std::string("<tr><th>") + label + "</th>" + NumCell(value) + "</tr>\n";
    };
    return "<table class=\"career\">\n" + row("Total score", s.TotalScore) + row("Rating", r) +
           row("Player level", race::PlayerLevelFor(r)) + row("Ranked score", s.RankedScore) +
           row("Rank rating", rr) + row("Rank level", race::PlayerLevelFor(rr)) +
           row("Events played", s.PlayCount) + row("Events finished", s.FinishedCount) +
           row("Top-ten entries", s.TopRanks) + "</table>\n";
}

std::string LevelCountsTable(const data::PlayerSlot& s) {
    std::string html =
        "<table class=\"level-counts\">\n" + Head({"Level", "Finishes", "Record finishes"});
    // The two lists may differ in length, so the longer one decides the number of rows and the
    // shorter one counts as 0 past its end. With sizes 5 and 3, rows 3 and 4 show 0 in the column
    // of the shorter list.
    const std::size_t count = std::max(s.TrackTotalRanks.size(), s.TrackRankedRanks.size());
    for (std::size_t i = 0; i < count; ++i) {
        html += "<tr>" + Cell(LevelHtml(static_cast<int>(i))) +
                NumCell(i < s.TrackTotalRanks.size() ? s.TrackTotalRanks[i] : 0) +
                NumCell(i < s.TrackRankedRanks.size() ? s.TrackRankedRanks[i] : 0) + "</tr>\n";
    }
    return html + "</table>\n";
}

// A linear search that returns the first track of that name, the same one whose page BuildSite
// writes. The pointer refers into `data`; nullptr means that no track has the name.
const data::Track* FindTrackIn(const SiteData& data, const std::string& name) {
    for (const data::Track& track : data.tracks) {
        if (track.name == name) return &track;
    }
    return nullptr;
}

std::string BestTimesTable(const Names& names, const SiteData& data, const PlayerProfile& p) {
    std::string html = "<table class=\"best-times\">\n" +
                       Head({"Track", "Best time", "Worth level", "Top-ten place"});
    for (const data::EventInfoEntry& entry : p.slot.EventInfo) {
        // A profile can hold a time on a track that is not in the site data. The row is still
        // shown, with dashes for the worth level and the place, since both need the track.
        const data::Track* track = FindTrackIn(data, entry.track);
        std::string place = "&#8212;";
        if (track) {
            for (int i = 0; i < data::kTopListSize; ++i) {
                const data::TopEntry& e = track->topList[static_cast<std::size_t>(i)];
                // Matches the profile's file name against the name in the top list, byte for byte
                // before any conversion. The search stops at the first match, so a player listed
                // twice gets the better place.
                if (e.time < data::kEmptyTopTime && e.name == p.name) {
                    place = std::to_string(i + 1);
                    break;
                }
            }
        }
        html += "<tr>" + NameCell(TrackLink(names, entry.track, "../")) +
                Cell(TimeText(entry.bestTime) + " s", true) +
                Cell(track ? LevelHtml(LevelWorth(*track, entry.bestTime)) : "&#8212;") +
                Cell(place, true) + "</tr>\n";
    }
    if (p.slot.EventInfo.empty()) html += "<tr><td colspan=\"4\">No times yet.</td></tr>\n";
    return html + "</table>\n";
}

// `data` is needed besides the profile because the best times are compared with the tracks' top
// lists.
std::string PlayerPage(const Names& names, const SiteData& data, const PlayerProfile& p) {
    const std::string name = GbkToHtml(p.name);
    std::string body = "<nav><a href=\"../index.html\">All tracks and players</a></nav>\n<h1>" +
                       name + "</h1>\n<div class=\"description\">" +
                       GbkToHtmlWithColours(p.slot.Description) + "</div>\n";
    body += "<h2>Career</h2>\n" + CareerTable(p.slot);
    body += "<h2>Finishes per level</h2>\n" + LevelCountsTable(p.slot);
    body += "<h2>Best times</h2>\n" + BestTimesTable(names, data, p);
    return Page(name, "../", body);
}

// Page names are unique by their hash; should two ever meet, the later one
// gets a number.
std::string UniquePageName(const std::string& name, std::map<std::string, int>& used) {
    const std::string page = PageName(name);
    // The map starts an unseen page at 0, and the increment returns the old count. The first
    // caller for a page "x" gets "x", the second "x-2" and the third "x-3". Calling this again for
    // a name that already has a page would therefore give it another one.
    const int seen = used[page]++;
    return seen == 0 ? page : page + "-" + std::to_string(seen + 1);
}

}  // namespace

// The order of the steps matters: all names get their pages first, then the ranking is made, then
// pages are rendered. Nothing is written to disk here.
std::vector<SitePage> BuildSite(const SiteData& data) {
    Names names;
    std::map<std::string, int> usedTracks;
    std::map<std::string, int> usedPlayers;
    for (const data::Track& track : data.tracks) {
        // A repeated name keeps the page it already has; without the check the second track would
        // replace it with a numbered one.
        if (!names.tracks.count(track.name)) {
            names.tracks[track.name] = UniquePageName(track.name, usedTracks);
        }
    }
    for (const PlayerProfile& p : data.players) {
        if (!names.players.count(p.name))
            names.players[p.name] = UniquePageName(p.name, usedPlayers);
    }

    // Holds pointers into `data.players`, which avoids copying whole slots and leaves the caller's
    // order alone. They stay valid because `data` is const and outlives the function's use of
    // them.
    std::vector<const PlayerProfile*> ranking;
    for (const PlayerProfile& p : data.players) ranking.push_back(&p);
    // A stable sort, so players with equal total scores keep the order of the site data and the
    // same input gives the same index.
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto* a, const auto* b) {
        return a->slot.TotalScore > b->slot.TotalScore;
    });

    std::vector<SitePage> pages;
    pages.push_back({"style.css", kStyle});
    pages.push_back({"index.html", IndexPage(names, data, ranking)});
    std::map<std::string, bool> written;
    for (const data::Track& track : data.tracks) {
        // A name the catalogue holds twice reaches its first track, as in
        // the game.
        const std::string& page = names.tracks.at(track.name);
        // The lookup inserts false for a new page, so the first track of a name is rendered and a
        // later one is skipped. Otherwise two entries would share one path and the later would
        // overwrite the earlier when written.
        if (written[page]) continue;
        written[page] = true;
        pages.push_back({"tracks/" + page + ".html", TrackPage(names, track)});
        pages.push_back({"tracks/" + page + ".svg", TrackMapSvg(track)});
    }
    for (const PlayerProfile& p : data.players) {
        pages.push_back(
            {"players/" + names.players.at(p.name) + ".html", PlayerPage(names, data, p)});
    }
    return pages;
}

// Stops at the first failure and leaves what was written until then in place. `error` is set only
// on failure and must not be null, as it is written through unchecked.
bool WriteSite(const std::string& directory, const std::vector<SitePage>& pages,
               std::string* error) {
    // The site's own directory comes first, since the two others are created inside it.
    for (const std::string& dir : {directory, platform::JoinPath(directory, "tracks"),
                                   platform::JoinPath(directory, "players")}) {
        if (!platform::DirectoryExists(dir) &&
            platform::Files().MakeDirectory(dir) != platform::FileStatus::kOk) {
            *error = "cannot create directory " + dir;
            return false;
        }
    }
    for (const SitePage& page : pages) {
        // Page paths such as "tracks/x.html" contain a '/', and the directories they name are
        // exactly those made above.
        const std::string path = platform::JoinPath(directory, page.path);
        if (platform::Files().ReplaceFile(path, page.contents) != platform::FileStatus::kOk) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace kerbo::track
