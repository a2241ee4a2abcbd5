/*
 * Builds the rankings site in memory as a list of paths and contents, and writes such a list into
 * a directory. BuildSite first gives the track and player names their page names, which the table
 * and link helpers look up, and then joins the pages from HTML strings. WriteSite compares the
 * directory with the manifest of the last build and refuses foreign files unless forced. It then
 * writes a manifest of old and new pages, the pages themselves, removes pages that fell away, and
 * writes the final manifest, so a stopped build still knows its files.
 */
#include "site.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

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
.scroll { overflow-x: auto; max-width: 100%; }
.time, td.num { white-space: nowrap; }
.none { color: #9aa3b5; font-style: italic; }
.pages a, .pages strong { margin-right: 8px; }
footer { color: #9aa3b5; font-size: small; margin-top: 24px; }
@media (max-width: 600px) {
  body { padding: 12px; }
  th, td { padding: 4px 6px; }
  td.name { min-width: 6em; }
  img.thumb { width: 96px; }
}
)";

// Rows of a list page: the index shows the first page of each list, so it
// stays small however many players a server has.
constexpr std::size_t kListPageSize = 100;

// What marks a page as this tool's, and the list of the files it wrote.
constexpr const char* kGenerator = "<meta name=\"generator\" content=\"kerbo-track\">";
// The list does not name itself, so WriteSite has to leave this path out of its test for foreign
// files.
constexpr const char* kManifest = ".kerbo-site";

// Pages of the names that have one, so that links point only where a page
// is.
struct Names {
    // Keys are the names as the data holds them (GBK). Values carry neither directory nor
    // extension, because a track's page and its map share one.
    std::map<std::string, std::string> tracks;  // name -> page name
    std::map<std::string, std::string> players;
};

// The interface is English; the names and descriptions players wrote are
// marked as Chinese where they hold more than ASCII.
struct Page {
    // Only a reference, so the SiteData it comes from must outlive the Page; BuildSite uses both
    // within one call.
    const std::string& builtAt;
    // Title and body are inserted as they are, so callers pass text already turned into HTML. The
    // root is the way from the page back to the top of the site: empty for the index, "../" for a
    // page one directory down.
    std::string operator()(const std::string& title, const std::string& root,
                           const std::string& body) const {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
               std::string(kGenerator) + "\n<title>" + title +
               "</title>\n<link rel=\"stylesheet\" href=\"" + root +
               "style.css\">\n</head>\n<body>\n" + body + "<footer>Built at " + builtAt +
               "</footer>\n</body>\n</html>\n";
    }
};

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Player or settings text (GBK) as HTML, marked as Chinese unless ASCII.
std::string TextHtml(const std::string& gbk) {
    const std::string html = GbkToHtml(gbk);
    return IsAscii(gbk) ? html : "<span lang=\"zh\">" + html + "</span>";
}

// A description or designer the file leaves out reads as the game's own
// "none" (in Chinese); on these pages it is this page's "none".
std::string OptionalTextHtml(const std::string& gbk, bool withColours) {
    if (gbk.empty() || gbk == data::kNoneText) return "<span class=\"none\">none</span>";
    if (!withColours) return TextHtml(gbk);
    const std::string html = GbkToHtmlWithColours(gbk);
    return IsAscii(gbk) ? html : "<span lang=\"zh\">" + html + "</span>";
}

// Never wrapped between the number and its unit.
std::string TimeHtml(float seconds) {
    return "<span class=\"time\">" + TimeText(seconds) + " s</span>";
}

// A table scrolls sideways inside its own box when a narrow screen cannot
// hold it, so the page itself never gets wider than the screen.
std::string Scroll(const std::string& table) {
    return "<div class=\"scroll\">\n" + table + "</div>\n";
}

// Takes finished HTML and escapes nothing; text from players has to be converted before it gets
// here.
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

// A profile can hold a best time on a track that is not in the data. Such a name becomes plain
// text, as a link would lead nowhere.
std::string TrackLink(const Names& names, const std::string& track, const std::string& root) {
    const auto page = names.tracks.find(track);
    if (page == names.tracks.end()) return TextHtml(track);
    return "<a class=\"track\" href=\"" + root + "tracks/" + page->second + ".html\">" +
           TextHtml(track) + "</a>";
}

// Likewise for a top list that names a player without a profile in the data.
std::string PlayerLink(const Names& names, const std::string& player, const std::string& root) {
    const auto page = names.players.find(player);
    if (page == names.players.end()) return TextHtml(player);
    return "<a class=\"player\" href=\"" + root + "players/" + page->second + ".html\">" +
           TextHtml(player) + "</a>";
}

std::string LevelHtml(int level) { return TextHtml(LevelName(level)); }

// Relies on the top list holding its fastest time first: an empty first place means that the track
// has no best time. The pointer leads into the given track and is valid as long as that is.
const data::TopEntry* BestEntry(const data::Track& track) {
    const data::TopEntry& first = track.topList[0];
    return first.time < data::kEmptyTopTime ? &first : nullptr;
}

// Where a list row links from: the index at the site's root, a list page
// one level down.
std::string TrackRow(const Names& names, const data::Track& track, std::size_t number,
                     const std::string& root) {
    // The lookup throws for a name without a page, so BuildSite must have entered the track names
    // before a row is made.
    const std::string& page = names.tracks.at(track.name);
    const data::TopEntry* best = BestEntry(track);
    return "<tr>" + NumCell(static_cast<long long>(number)) +
           Cell("<a href=\"" + root + "tracks/" + page + ".html\"><img class=\"thumb\" src=\"" +
                root + "tracks/" + page + ".svg\" alt=\"map of " + GbkToHtml(track.name) +
                "\"></a>") +
           NameCell(TrackLink(names, track.name, root)) +
           NameCell(OptionalTextHtml(track.Designer, false)) + NumCell(track.PlayCount) +
           NameCell(best ? TimeHtml(best->time) + " (" + PlayerLink(names, best->name, root) + ")"
                         : "&#8212;") +
           NumCell(static_cast<long long>(track.checkpoints.size())) + "</tr>\n";
}

std::string PlayerRow(const Names& names, const PlayerProfile& p, long long rank,
                      const std::string& root) {
    // Kept in a variable because the level column is derived from the same rating.
    const int r = race::rating(p.slot);
    return "<tr>" + NumCell(rank) + NameCell(PlayerLink(names, p.name, root)) +
           NumCell(p.slot.TotalScore) + NumCell(r) + NumCell(race::PlayerLevelFor(r)) +
           NumCell(p.slot.FinishedCount) + NumCell(p.slot.TopRanks) + "</tr>\n";
}

// The players by total score; players of the same score share a rank.
struct RankedPlayer {
    // Points into the vector given to Ranking, which must stay alive and unchanged while the
    // ranking is in use.
    const PlayerProfile* player;
    long long rank;
};

std::vector<RankedPlayer> Ranking(const std::vector<PlayerProfile>& players) {
    std::vector<RankedPlayer> ranking;
    ranking.reserve(players.size());
    for (const PlayerProfile& p : players) ranking.push_back({&p, 0});
    // A stable sort keeps players of equal score in the order of the input, so the same data gives
    // the same pages at the next build.
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) {
        return a.player->slot.TotalScore > b.player->slot.TotalScore;
    });
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        // Scores of 50, 40, 40 and 30 get the ranks 1, 2, 2 and 4: a tied player copies the rank
        // before, and the next lower score goes by its position again. The test of i keeps the
        // first player from looking at an entry before the list.
        const bool tied =
            i > 0 && ranking[i].player->slot.TotalScore == ranking[i - 1].player->slot.TotalScore;
        ranking[i].rank = tied ? ranking[i - 1].rank : static_cast<long long>(i + 1);
    }
    return ranking;
}

std::size_t PageCount(std::size_t rows) {
    // Rounds up: 100 rows make one page, 101 make two. An empty list still has one page, since the
    // index shows its table in any case.
    return std::max<std::size_t>(1, (rows + kListPageSize - 1) / kListPageSize);
}

// The path of page `number` (from 1) of a list, from the site's root: the
// first is the index.
std::string ListPagePath(const std::string& list, std::size_t number) {
    // For "players" and 3 this is "lists/players-3.html". No file is numbered 1, so the loops that
    // make list pages start at 2.
    return number == 1 ? "index.html" : "lists/" + list + "-" + std::to_string(number) + ".html";
}

std::string PagesNav(const std::string& list, std::size_t current, std::size_t count,
                     const std::string& root) {
    if (count == 1) return {};
    std::string nav = "<p class=\"pages\">Pages: ";
    for (std::size_t n = 1; n <= count; ++n) {
        const std::string label = std::to_string(n);
        // The link goes by way of the site's root even between neighbouring list pages
        // ("../lists/players-3.html"), so the same code serves the index, which lies in another
        // directory.
        nav += n == current ? "<strong>" + label + "</strong>"
                            : "<a href=\"" + root + ListPagePath(list, n) + "\">" + label + "</a>";
        nav += ' ';
    }
    return nav + "</p>\n";
}

std::string TracksList(const Names& names, const SiteData& data, std::size_t page,
                       const std::string& root) {
    std::string table = "<table class=\"tracks\">\n" + Head({"No.", "Map", "Track", "Designer",
                                                             "Plays", "Best time", "Checkpoints"});
    // Page 2 covers the indexes 100 to 199, and the end is cut to the number of tracks for a short
    // last page. The printed number is i + 1, so numbering goes on across pages.
    const std::size_t first = (page - 1) * kListPageSize;
    const std::size_t end = std::min(data.tracks.size(), first + kListPageSize);
    for (std::size_t i = first; i < end; ++i) table += TrackRow(names, data.tracks[i], i + 1, root);
    table += "</table>\n";
    const std::string nav = PagesNav("tracks", page, PageCount(data.tracks.size()), root);
    return "<h2>Tracks</h2>\n" + nav + Scroll(table) + nav;
}

std::string PlayersList(const Names& names, const std::vector<RankedPlayer>& ranking,
                        std::size_t page, const std::string& root) {
    std::string table =
        "<table class=\"players\">\n" +
        Head({"Rank", "Player", "Total score", "Rating", "Level", "Finishes", "Top-ten entries"});
    const std::size_t first = (page - 1) * kListPageSize;
    const std::size_t end = std::min(ranking.size(), first + kListPageSize);
    for (std::size_t i = first; i < end; ++i) {
        // The rank comes from the ranking and not from i, so players tied across a page break
        // still show the same rank.
        table += PlayerRow(names, *ranking[i].player, ranking[i].rank, root);
    }
    table += "</table>\n";
    const std::string nav = PagesNav("players", page, PageCount(ranking.size()), root);
    return "<h2>Players</h2>\n" + nav + Scroll(table) + nav;
}

std::string Summary(const SiteData& data) {
    return "<p class=\"sub\">" + std::to_string(data.tracks.size()) + " tracks, " +
           std::to_string(data.players.size()) + " players</p>\n";
}

std::string IndexPage(const Page& page, const Names& names, const SiteData& data,
                      const std::vector<RankedPlayer>& ranking) {
    // Both lists show their first page here with an empty root, as the index lies at the top of
    // the site.
    const std::string body = "<h1>Race rankings</h1>\n" + Summary(data) +
                             TracksList(names, data, 1, "") + PlayersList(names, ranking, 1, "");
    return page("Race rankings", "", body);
}

// The heading is used unescaped in the title and in the h1. That holds because BuildSite passes
// fixed English text with a page number; a name from the data would have to be converted first.
std::string ListPage(const Page& page, const std::string& heading, const std::string& list) {
    return page(heading, "../",
                "<nav><a href=\"../index.html\">All tracks and players</a></nav>\n<h1>" + heading +
                    "</h1>\n" + list);
}

std::string LevelsTable(const data::Track& track) {
    std::string html = "<table class=\"levels\">\n" + Head({"Level", "Time limit", "Score"});
    // The two sizes need not agree, and the smaller one keeps the index inside the track's own
    // levels.
    const std::size_t count = std::min(data::TrackLevelListSize(), track.levelInfo.levels.size());
    for (std::size_t i = 0; i < count; ++i) {
        const data::TrackLevel& level = track.levelInfo.levels[i];
        // A limit of exactly 0 is shown as "none" instead of as a time.
        html += "<tr>" + Cell(LevelHtml(static_cast<int>(i))) +
                Cell(level.timeLimit != 0.0f ? TimeHtml(level.timeLimit) : "none", true) +
                NumCell(level.score) + "</tr>\n";
    }
    return Scroll(html + "</table>\n") + "<p>Score correction for running out of time: " +
           std::to_string(track.levelInfo.FailedScoreFix) + "</p>\n";
}

std::string TopTable(const Names& names, const data::Track& track) {
    std::string html = "<table class=\"top\">\n" + Head({"Place", "Player", "Time", "Vehicle",
                                                         "Health", "Set at level", "Worth level"});
    int shown = 0;
    for (int place = 0; place < data::kTopListSize; ++place) {
        const data::TopEntry& e = track.topList[static_cast<std::size_t>(place)];
        // An empty place is skipped without ending the loop, and the printed place comes from the
        // position: with only the first and third filled, the table shows 1 and 3. Written as a
        // negated "less than", the test also skips a time that is not a number.
        if (!(e.time < data::kEmptyTopTime)) continue;
        ++shown;
        // The last two columns can differ: one is the level stored with the entry, the other is
        // worked out at each build from the track and the time.
        html += "<tr>" + NumCell(place + 1) + NameCell(PlayerLink(names, e.name, "../")) +
                Cell(TimeHtml(e.time), true) + NumCell(e.vehicleModel) +
                Cell(TimeText(e.vehicleHealth), true) + Cell(LevelHtml(e.level)) +
                Cell(LevelHtml(LevelWorth(track, e.time))) + "</tr>\n";
    }
    // The colspan has to equal the number of headings above, so a new column changes both.
    if (shown == 0) html += "<tr><td colspan=\"7\">No times yet.</td></tr>\n";
    return Scroll(html + "</table>\n");
}

std::string TrackPage(const Page& page, const Names& names, const data::Track& track) {
    const std::string& file = names.tracks.at(track.name);
    std::string body = "<nav><a href=\"../index.html\">All tracks and players</a></nav>\n<h1>" +
                       TextHtml(track.name) + "</h1>\n<p class=\"sub\">by " +
                       OptionalTextHtml(track.Designer, false) + " &#183; played " +
                       std::to_string(track.PlayCount) + " times &#183; " +
                       std::to_string(track.checkpoints.size()) + " checkpoints &#183; " +
                       std::to_string(track.objects.size()) + " objects &#183; interior " +
                       std::to_string(track.Interior) + "</p>\n";
    body += "<div class=\"description\">" + OptionalTextHtml(track.Description, true) + "</div>\n";
    body += "<h2>Levels</h2>\n" + LevelsTable(track);
    body += "<h2>Top ten</h2>\n" + TopTable(names, track);
    // The map is named without a directory because BuildSite puts it beside the page in tracks/.
    // The alt text uses GbkToHtml and not TextHtml, as an attribute cannot hold the span that
    // marks Chinese.
    body += "<h2>Map</h2>\n<img class=\"map\" src=\"" + file + ".svg\" alt=\"map of " +
            GbkToHtml(track.name) + "\">\n";
    // The title takes plain converted text for the same reason: a title element cannot contain
    // markup.
    return page(GbkToHtml(track.name), "../", body);
}

std::string CareerTable(const data::PlayerSlot& s) {
    const int r = race::rating(s);
    // Both levels in the table come from PlayerLevelFor, fed once with the rating and once with
    // this rank rating.
    const int rr = race::rankRating(s);
    auto row = [](const char* label, long long value) {
        return std::string("<tr><th>") + label + "</th>" + NumCell(value) + "</tr>\n";
    };
    return Scroll("<table class=\"career\">\n" + row("Total score", s.TotalScore) +
                  row("Rating", r) + row("Player level", race::PlayerLevelFor(r)) +
                  row("Ranked score", s.RankedScore) + row("Rank rating", rr) +
                  row("Rank level", race::PlayerLevelFor(rr)) + row("Events played", s.PlayCount) +
                  row("Events finished", s.FinishedCount) + row("Top-ten entries", s.TopRanks) +
                  "</table>\n");
}

std::string LevelCountsTable(const data::PlayerSlot& s) {
    std::string html =
        "<table class=\"level-counts\">\n" + Head({"Level", "Finishes", "Record finishes"});
    // The longer list decides the number of rows, and a count missing from the shorter one shows
    // as 0. With five total and three record counts, the last two rows have 0 record finishes.
    const std::size_t count = std::max(s.TrackTotalRanks.size(), s.TrackRankedRanks.size());
    for (std::size_t i = 0; i < count; ++i) {
        html += "<tr>" + Cell(LevelHtml(static_cast<int>(i))) +
                NumCell(i < s.TrackTotalRanks.size() ? s.TrackTotalRanks[i] : 0) +
                NumCell(i < s.TrackRankedRanks.size() ? s.TrackRankedRanks[i] : 0) + "</tr>\n";
    }
    return Scroll(html + "</table>\n");
}

// The tracks by name; a name the catalogue holds twice means its first track.
using TrackIndex = std::map<std::string, const data::Track*>;

// Gives each entry of the profile a row, in the order it is stored. When the track is not in the
// index, the name and time still appear, with dashes for the level and the place.
std::string BestTimesTable(const Names& names, const TrackIndex& tracks, const PlayerProfile& p) {
    std::string html = "<table class=\"best-times\">\n" +
                       Head({"Track", "Best time", "Worth level", "Top-ten place"});
    for (const data::EventInfoEntry& entry : p.slot.EventInfo) {
        const auto found = tracks.find(entry.track);
        const data::Track* track = found == tracks.end() ? nullptr : found->second;
        std::string place = "&#8212;";
        if (track) {
            for (int i = 0; i < data::kTopListSize; ++i) {
                const data::TopEntry& e = track->topList[static_cast<std::size_t>(i)];
                // Compares the raw names: the profile's file name without ".ini" against the name
                // in the top list. The test of the time keeps a name left in an empty place from
                // counting, and the first match ends the search.
                if (e.time < data::kEmptyTopTime && e.name == p.name) {
                    place = std::to_string(i + 1);
                    break;
                }
            }
        }
        html += "<tr>" + NameCell(TrackLink(names, entry.track, "../")) +
                Cell(TimeHtml(entry.bestTime), true) +
                Cell(track ? LevelHtml(LevelWorth(*track, entry.bestTime)) : "&#8212;") +
                Cell(place, true) + "</tr>\n";
    }
    if (p.slot.EventInfo.empty()) html += "<tr><td colspan=\"4\">No times yet.</td></tr>\n";
    return Scroll(html + "</table>\n");
}

std::string PlayerPage(const Page& page, const Names& names, const TrackIndex& tracks,
                       const PlayerProfile& p) {
    std::string body = "<nav><a href=\"../index.html\">All tracks and players</a></nav>\n<h1>" +
                       TextHtml(p.name) + "</h1>\n<div class=\"description\">" +
                       OptionalTextHtml(p.slot.Description, true) + "</div>\n";
    body += "<h2>Career</h2>\n" + CareerTable(p.slot);
    body += "<h2>Finishes per level</h2>\n" + LevelCountsTable(p.slot);
    body += "<h2>Best times</h2>\n" + BestTimesTable(names, tracks, p);
    return page(GbkToHtml(p.name), "../", body);
}

// Page names are unique by their hash; should two ever meet, the later one
// gets a number.
std::string UniquePageName(const std::string& name, std::map<std::string, int>& used) {
    const std::string page = PageName(name);
    // A page name not seen before starts at 0, and the value before the increase is used: the
    // first name gets "x", the second "x-2", the third "x-3". Tracks and players have separate
    // counts, as their pages lie in different directories.
    const int seen = used[page]++;
    return seen == 0 ? page : page + "-" + std::to_string(seen + 1);
}

}  // namespace

// Names get their pages before the first page is built, because pages link to one another in both
// directions. The track index and the ranking point into the given data, which must not change
// during the call; the returned pages own their text.
std::vector<SitePage> BuildSite(const SiteData& data) {
    Names names;
    TrackIndex tracks;
    std::map<std::string, int> usedTracks;
    std::map<std::string, int> usedPlayers;
    for (const data::Track& track : data.tracks) {
        // emplace reports false for a name that is already there, so a second track of that name
        // takes no page name of its own. It still has a row in the track list, which links to the
        // first one's page.
        if (tracks.emplace(track.name, &track).second) {
            names.tracks[track.name] = UniquePageName(track.name, usedTracks);
        }
    }
    for (const PlayerProfile& p : data.players) {
        if (!names.players.count(p.name))
            names.players[p.name] = UniquePageName(p.name, usedPlayers);
    }
    const std::vector<RankedPlayer> ranking = Ranking(data.players);
    const Page page{data.builtAt};

    std::vector<SitePage> pages;
    pages.push_back({"style.css", kStyle});
    pages.push_back({"index.html", IndexPage(page, names, data, ranking)});
    // Page 1 of each list is part of the index, so the extra pages begin at 2 and there are none
    // for up to 100 rows.
    for (std::size_t n = 2; n <= PageCount(data.tracks.size()); ++n) {
        pages.push_back(
            {ListPagePath("tracks", n), ListPage(page, "Tracks, page " + std::to_string(n),
                                                 TracksList(names, data, n, "../"))});
    }
    for (std::size_t n = 2; n <= PageCount(ranking.size()); ++n) {
        pages.push_back(
            {ListPagePath("players", n), ListPage(page, "Players, page " + std::to_string(n),
                                                  PlayersList(names, ranking, n, "../"))});
    }
    // Goes through the index and not the data's list, so a name held twice gets one page and one
    // map. The map's order makes the sequence of pages the same for the same names.
    for (const auto& [name, track] : tracks) {
        const std::string& file = names.tracks.at(name);
        pages.push_back({"tracks/" + file + ".html", TrackPage(page, names, *track)});
        pages.push_back({"tracks/" + file + ".svg", TrackMapSvg(*track)});
    }
    for (const PlayerProfile& p : data.players) {
        pages.push_back(
            {"players/" + names.players.at(p.name) + ".html", PlayerPage(page, names, tracks, p)});
    }
    return pages;
}

namespace {

// Also one of the site's own directories below, so ListSite looks into it. WriteSite does not
// count what lies there as foreign, because a stopped build can leave a page behind.
constexpr const char* kStaging = ".kerbo-site-new";  // the pages being written
constexpr const char* kSiteDirectories[] = {"tracks", "players", "lists", kStaging};

// Site paths use "/" on each platform, so the parts are joined one by one with the platform's own
// JoinPath: "tracks/a.svg" in "out" is first joined to "tracks" and then to "a.svg".
std::string LocalPath(const std::string& directory, const std::string& sitePath) {
    std::string path = directory;
    std::size_t start = 0;
    for (std::size_t slash; (slash = sitePath.find('/', start)) != std::string::npos;
         start = slash + 1) {
        path = platform::JoinPath(path, sitePath.substr(start, slash - start));
    }
    return platform::JoinPath(path, sitePath.substr(start));
}

// Every entry below the site's directory, as site paths; the tool's own
// directories are entered, anything else is one entry.
bool ListSite(const std::string& directory, std::vector<std::string>& entries, std::string* error) {
    std::vector<platform::DirectoryEntry> top;
    const platform::FileStatus listed = platform::Files().ListDirectory(directory, top);
    // A directory that does not exist yet is an empty site and not an error; WriteSite creates it
    // later.
    if (listed == platform::FileStatus::kMissing) return true;
    if (listed != platform::FileStatus::kOk) {
        *error = "cannot read the directory " + directory;
        return false;
    }
    for (const platform::DirectoryEntry& entry : top) {
        const bool ours = std::any_of(std::begin(kSiteDirectories), std::end(kSiteDirectories),
                                      [&](const char* dir) { return entry.name == dir; });
        // A plain file that merely has the name of one of these directories is listed as an entry,
        // like other files the tool does not know.
        if (!ours || !entry.isDirectory) {
            entries.push_back(entry.name);
            continue;
        }
        std::vector<platform::DirectoryEntry> inner;
        if (platform::Files().ListDirectory(platform::JoinPath(directory, entry.name), inner) !=
            platform::FileStatus::kOk) {
            *error = "cannot read the directory " + platform::JoinPath(directory, entry.name);
            return false;
        }
        for (const platform::DirectoryEntry& file : inner) {
            // Only the contents are listed and not the directory itself, so an empty "tracks" does
            // not count as foreign. A directory found in here is one entry and is not entered.
            entries.push_back(entry.name + "/" + file.name);
        }
    }
    return true;
}

// The list of a site's files: the pages the tool wrote, and the other
// files that --force let stay (never refused again, never removed), each
// line "kept " and its path.
struct Manifest {
    // Sets give the manifest a sorted order without duplicates, so the same pages give the same
    // text.
    std::set<std::string> written;
    std::set<std::string> kept;
};

constexpr std::string_view kKept = "kept ";

// A list that is missing or cannot be read gives an empty manifest and no error. The files present
// then count as foreign, and WriteSite refuses them without --force.
Manifest ReadManifest(const std::string& directory) {
    Manifest manifest;
    std::string text;
    if (platform::Files().ReadFile(platform::JoinPath(directory, kManifest), text) !=
        platform::FileStatus::kOk) {
        return manifest;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline; the end of the text then closes it.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // With the position 0, rfind looks at the start of the line only, not for the word further
        // along the path.
        const bool kept = line.rfind(kKept, 0) == 0;
        if (kept) line.erase(0, kKept.size());
        // Only names below the site: the list may have been edited.
        if (line.empty() || line.find("..") != std::string::npos || line[0] == '/') continue;
        (kept ? manifest.kept : manifest.written).insert(line);
    }
    return manifest;
}

bool WriteManifest(const std::string& directory, const Manifest& manifest, std::string* error) {
    std::string text;
    for (const std::string& path : manifest.written) text += path + '\n';
    for (const std::string& path : manifest.kept) {
        // A path in both sets is listed once, as written. That happens when a build makes a page
        // where a kept file lay: the file has been replaced, so it belongs to the tool from then
        // on.
        if (!manifest.written.count(path)) text += std::string(kKept) + path + '\n';
    }
    const std::string file = platform::JoinPath(directory, kManifest);
    if (platform::Files().ReplaceFile(file, text) != platform::FileStatus::kOk) {
        *error = "cannot write " + file;
        return false;
    }
    return true;
}

// A page is rebuilt from the data whenever the site is: it is replaced
// whole (a reader never sees half a page) but not flushed to the disk,
// which would make a large site's build wait on thousands of syncs. It is
// written in a directory of its own first, which stays small: in the large
// directory of the players' pages every new name costs a search.
bool WritePage(const std::string& temporary, const std::string& path, const std::string& contents) {
    {
        // Truncating matters because a stopped build may have left a longer file under the same
        // name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        // Closed before the test, since a full disk may show only when the buffered rest is
        // written out. Windows also does not normally rename a file that is still open for
        // writing.
        out.close();
        if (!out) {
            (void)platform::Files().RemoveFile(temporary);
            return false;
        }
    }
    // Both names lie below the site's directory, so the rename normally stays within one file
    // system and needs no copying.
    if (platform::Files().RenameFile(temporary, path) != platform::FileStatus::kOk) {
        (void)platform::Files().RemoveFile(temporary);
        return false;
    }
    return true;
}

// Most of a large site's writing is the file system's work on each
// replaced file; a few writers at once keep the disk busy while each waits.
// They share nothing but the next page to take.
bool WritePages(const std::string& directory, const std::vector<SitePage>& pages,
                std::string* error) {
    constexpr unsigned kWriters = 4;
    const std::string staging = platform::JoinPath(directory, kStaging);
    // The counter hands out each index once, so no page is taken by two writers. At the end it
    // runs past the number of pages, because each writer needs one number too large in order to
    // stop.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // One element for each writer, so no lock is needed: a thread touches only its own, and they
    // are read after the threads have been joined.
    std::vector<std::string> failures(kWriters);
    auto write = [&](unsigned writer) {
        // The writer's number is part of the name, as two writers sharing a temporary file would
        // mix their pages.
        const std::string temporary = platform::JoinPath(staging, "page-" + std::to_string(writer));
        // The flag is tested before an index is taken. After a failure no writer begins another
        // page once it sees the flag, but pages already under way are finished.
        for (std::size_t i; !failed && (i = next++) < pages.size();) {
            const std::string path = LocalPath(directory, pages[i].path);
            if (!WritePage(temporary, path, pages[i].contents)) {
                failures[writer] = "cannot write " + path;
                failed = true;
            }
        }
    };
    std::vector<std::thread> writers;
    // Starts three threads for four writers, as the calling thread does the work of writer 0
    // below. The lambda holds references to local variables, so the threads must be joined before
    // this function returns.
    for (unsigned w = 1; w < kWriters; ++w) writers.emplace_back(write, w);
    write(0);
    for (std::thread& writer : writers) writer.join();
    // Several writers can fail in the same run; the one with the lowest number is reported. Pages
    // already renamed into place stay there.
    for (const std::string& failure : failures) {
        if (!failure.empty()) {
            *error = failure;
            return false;
        }
    }
    return true;
}

}  // namespace

// Up to the creation of the directories nothing is changed on disk, so a refusal leaves the site
// as it was. On false, the error text says which step failed.
bool WriteSite(const std::string& directory, const std::vector<SitePage>& pages, bool force,
               std::string* error) {
    std::vector<std::string> present;
    if (!ListSite(directory, present, error)) return false;
    const Manifest before = ReadManifest(directory);
    std::set<std::string> foreign;
    for (const std::string& path : present) {
        // Matches the staging directory's contents, and also a plain file of that name, which
        // ListSite gives without a slash.
        const bool staged = path.rfind(std::string(kStaging) + "/", 0) == 0 || path == kStaging;
        if (path != kManifest && !staged && !before.written.count(path) &&
            !before.kept.count(path)) {
            foreign.insert(path);
        }
    }
    // The message names the first foreign path in sorted order and counts the others: three files
    // give the first name "and 2 more".
    if (!foreign.empty() && !force) {
        *error =
            LocalPath(directory, *foreign.begin()) +
            (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
            " not written by kerbo-track; give --force to write the site into " + directory;
        return false;
    }

    // The site's directory comes first because the others lie in it. Existing ones are passed
    // over, so a rebuild does not ask for them again.
    for (const std::string& dir :
         {directory, platform::JoinPath(directory, "tracks"),
          platform::JoinPath(directory, "players"), platform::JoinPath(directory, "lists"),
          platform::JoinPath(directory, kStaging)}) {
        if (!platform::DirectoryExists(dir) &&
            platform::Files().MakeDirectory(dir) != platform::FileStatus::kOk) {
            *error = "cannot create directory " + dir;
            return false;
        }
    }
    // The list names every page before it is written, so that a build
    // stopped half-way still knows its pages the next time.
    // Kept files still there, and those --force lets stay now.
    Manifest after;
    for (const std::string& path : present) {
        if (before.kept.count(path) || foreign.count(path)) after.kept.insert(path);
    }
    for (const SitePage& page : pages) after.written.insert(page.path);
    // If the last build wrote a and b and this one makes b and c, the list on disk now names a, b
    // and c. Should the build stop here, the next one takes neither a nor c for foreign, and can
    // still remove a.
    Manifest both = after;
    both.written.insert(before.written.begin(), before.written.end());
    if (!WriteManifest(directory, both, error)) return false;

    // Old pages are removed only after the new ones are all in place, so a failed write removes
    // nothing. The wider list stays on disk in that case.
    if (!WritePages(directory, pages, error)) return false;
    for (const std::string& old : before.written) {
        if (after.written.count(old)) continue;
        const platform::FileStatus removed =
            platform::Files().RemoveFile(LocalPath(directory, old));
        // A page that somebody has already deleted is not an error, as the wanted state is
        // reached.
        if (removed == platform::FileStatus::kError) {
            *error = "cannot remove " + LocalPath(directory, old);
            return false;
        }
    }
    // Written last, so that an old page leaves the list only after its removal. Had this come
    // earlier, a page that could not be removed would be unlisted and count as foreign at the next
    // build.
    return WriteManifest(directory, after, error);
}

}  // namespace kerbo::track
