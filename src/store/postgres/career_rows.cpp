/*
 * Carries a player's career between three forms: rows in careers, career_ranks and personal_bests,
 * a StoredCareer in memory, and the text of a profile file. Reading starts with the careers row,
 * which decides whether the player exists, and then fills in the rank counters and best times.
 * Writing replaces all the rows of one player inside a transaction. The text conversions keep the
 * file's text as a document beside the parsed values, so that a later text can start from it and
 * change just the values that differ.
 */
#include "store/postgres/career_rows.h"

#include <utility>

#include "data/profile_file.h"
#include "data/profile_values.h"
#include "data/track_values.h"
#include "ini/ini.h"
#include "store/database/document_keys.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/parameter_text.h"
#include "store/postgres/row_values.h"
#include "store/postgres/transaction.h"

namespace kerbo::store {
namespace {

using ini::IniFile;

// Values of career_ranks.kind. ReadRanks spells the same two numbers out in its query, so they
// change together, and stored rows already carry them.
constexpr int kTotalRanksKind = 0;
constexpr int kRankedRanksKind = 1;

// The integer keys of [PlayerInfo], with their fields.
struct CareerNumber {
    const char* key;
    const char* column;
    // A pointer to member, so that one loop can read or write this field in whichever career it is
    // given.
    std::int32_t data::Career::*field;
};
// The order is a rule: ReadCareerRow takes entry i from result column 2 + i, after document and
// description. PlayCount is entry 2 and so column 4, play_count. A new or moved entry needs the
// same change in that SELECT.
constexpr CareerNumber kCareerNumbers[] = {
    {"TotalScore", "total_score", &data::Career::TotalScore},
    {"RankedScore", "ranked_score", &data::Career::RankedScore},
    {"PlayCount", "play_count", &data::Career::PlayCount},
    {"FinishedCount", "finished_count", &data::Career::FinishedCount},
    {"TopRanks", "top_ranks", &data::Career::TopRanks},
};

// Compares by position, so the same tracks in another order count as different. Times go through
// SameFloatBits rather than ==.
bool SameEntries(const std::vector<data::EventInfoEntry>& a,
                 const std::vector<data::EventInfoEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].track != b[i].track || !data::SameFloatBits(a[i].bestTime, b[i].bestTime)) {
            return false;
        }
    }
    return true;
}

// Compares the parsed numbers, not the text: a list that is spelled differently but parses to the
// same counters keeps its spelling. A missing key is compared as empty text.
void SetCountersWhereDifferent(IniFile& file, const char* key,
                               const std::vector<std::int32_t>& counters) {
    if (data::CounterValues(file.Find("PlayerInfo", key).value_or("")) != counters) {
        file.Set("PlayerInfo", key, data::CounterList(counters));
    }
}

// The same rule for best times: the Data value is rewritten as a whole as soon as one entry
// differs, and left alone otherwise.
void SetEventsWhereDifferent(IniFile& file, const std::vector<data::EventInfoEntry>& entries) {
    const std::optional<std::string> kept = file.Find("EventInfo", "Data");
    if (SameEntries(data::EventEntries(kept.value_or("")), entries)) return;
    file.Set("EventInfo", "Data", data::EventData(entries));
}

// False means either a failed query or no such player; the caller tells them apart by result.ok,
// which stays true when there is just no row.
bool ReadCareerRow(Connection& connection, const std::string& player, StoredCareer& career,
                   QueryResult& result) {
    result = Execute(connection,
                     "SELECT encode(document, 'hex'), encode(description, 'hex'), total_score,"
                     " ranked_score, play_count, finished_count, top_ranks FROM careers"
                     " WHERE player = $1::bytea",
                     {ByteaParameter(player)});
    if (!result.ok || result.rows.empty()) return false;
    // Checked before row[0] to row[6] are indexed. The result is replaced by a failed one, because
    // with ok still true the caller would take the false for a missing player.
    if (!HasColumns(result, 2 + std::size(kCareerNumbers))) {
        result = {false, kOtherShape, {}};
        return false;
    }
    const std::vector<std::string>& row = result.rows[0];
    career.document = BytesOfHex(row[0]).value_or("");
    data::Career& profile = career.profile;
    // The version has no column of its own; it is read out of the document. Without a document the
    // profile keeps the version it came with.
    if (!career.document.empty()) {
        profile.version = IniFile::Parse(career.document).GetInt("FileInfo", "Version", 0);
    }
    profile.Description = BytesOfHex(row[1]).value_or("");
    for (std::size_t i = 0; i < std::size(kCareerNumbers); ++i) {
        profile.*kCareerNumbers[i].field = IntValue(row[2 + i]);
    }
    return true;
}

// Rebuilds both counter lists from one query. The bounds on level in the WHERE clause matter: the
// level becomes a vector index below, where a negative one would turn into a huge size and a very
// large one would allocate that much.
QueryResult ReadRanks(Connection& connection, const std::string& player, data::Career& profile) {
    QueryResult result = Execute(connection,
                                 "SELECT kind, level, count FROM career_ranks"
                                 " WHERE player = $1::bytea AND kind IN (0, 1)"
                                 " AND level >= 0 AND level < $2::integer ORDER BY kind, level",
                                 {ByteaParameter(player), std::to_string(kMaxCareerLevels)});
    if (!result.ok) return result;
    if (!HasColumns(result, 3)) return {false, kOtherShape, {}};
    profile.TrackTotalRanks.clear();
    profile.TrackRankedRanks.clear();
    for (const std::vector<std::string>& row : result.rows) {
        // Whatever is not kind 0 lands in the ranked list, which holds because the query admits
        // only 0 and 1.
        std::vector<std::int32_t>& counters = IntValue(row[0]) == kTotalRanksKind
                                                  ? profile.TrackTotalRanks
                                                  : profile.TrackRankedRanks;
        const auto level = static_cast<std::size_t>(IntValue(row[1]));
        // Levels without a row become 0: rows for levels 0 and 3 give four counters, with zeros at
        // 1 and 2.
        if (counters.size() <= level) counters.resize(level + 1, 0);
        counters[level] = IntValue(row[2]);
    }
    return result;
}

// The order by id decides the order of the list, and SameEntries compares by position: another
// order would make CareerFileText rewrite the Data value.
QueryResult ReadBests(Connection& connection, const std::string& player, data::Career& profile) {
    QueryResult result = Execute(connection,
                                 "SELECT encode(track, 'hex'), time FROM personal_bests"
                                 " WHERE player = $1::bytea ORDER BY id",
                                 {ByteaParameter(player)});
    if (!result.ok) return result;
    if (!HasColumns(result, 2)) return {false, kOtherShape, {}};
    profile.EventInfo.clear();
    for (const std::vector<std::string>& row : result.rows) {
        profile.EventInfo.push_back({BytesOfHex(row[0]).value_or(""), FloatValue(row[1])});
    }
    return result;
}

// Creates the player's row or overwrites every column but the key, so the career passed in has to
// be complete. The profile's version is not among the parameters: it is stored only as part of the
// document.
QueryResult UpsertCareerRow(Connection& connection, const std::string& player,
                            const StoredCareer& career) {
    const data::Career& p = career.profile;
    return Execute(
        connection,
        "INSERT INTO careers (player, document, description, total_score,"
        " ranked_score, play_count, finished_count, top_ranks)"
        " VALUES ($1::bytea, $2::bytea, $3::bytea, $4::integer,"
        " $5::integer, $6::integer, $7::integer, $8::integer)"
        " ON CONFLICT (player) DO UPDATE SET document = EXCLUDED.document,"
        " description = EXCLUDED.description, total_score = EXCLUDED.total_score,"
        " ranked_score = EXCLUDED.ranked_score, play_count = EXCLUDED.play_count,"
        " finished_count = EXCLUDED.finished_count, top_ranks = EXCLUDED.top_ranks",
        {ByteaParameter(player), ByteaParameter(career.document), ByteaParameter(p.Description),
         std::to_string(p.TotalScore), std::to_string(p.RankedScore), std::to_string(p.PlayCount),
         std::to_string(p.FinishedCount), std::to_string(p.TopRanks)});
}

// Sends the whole list as one array. Ordinality counts from 1, hence place - 1: counters 5, 0, 2
// become level 0 with 5, level 1 with 0 and level 2 with 2. Zeros get rows too, so the list's
// length survives, and an empty list inserts nothing.
QueryResult InsertRanks(Connection& connection, const std::string& player, int kind,
                        const std::vector<std::int32_t>& counters) {
    return Execute(connection,
                   "INSERT INTO career_ranks (player, kind, level, count)"
                   " SELECT $1::bytea, $2::smallint, u.place - 1, u.count"
                   " FROM unnest($3::integer[]) WITH ORDINALITY AS u(count, place)",
                   {ByteaParameter(player), std::to_string(kind), IntArrayText(counters)});
}

// A track named twice keeps its first time, the one the server finds.
QueryResult InsertBests(Connection& connection, const std::string& player,
                        const std::vector<data::EventInfoEntry>& entries) {
    // The player's old rows must be gone by now: DO NOTHING would keep an old time of 61.5 over a
    // new one of 60.2.
    for (const data::EventInfoEntry& entry : entries) {
        QueryResult inserted = Execute(
            connection,
            "INSERT INTO personal_bests (player, track, time)"
            " VALUES ($1::bytea, $2::bytea, $3::real)"
            " ON CONFLICT DO NOTHING",
            {ByteaParameter(player), ByteaParameter(entry.track), FloatText(entry.bestTime)});
        if (!inserted.ok) return inserted;
    }
    // Also reached with an empty list, which runs no statement and counts as success.
    return {true, {}, {}};
}

}  // namespace

// Only kFound means a complete career. After kFailed some fields may already be filled, since the
// career is written to as each query succeeds.
CareerRead ReadCareer(Connection& connection, const std::string& player, StoredCareer& career,
                      std::string& error) {
    QueryResult result;
    if (!ReadCareerRow(connection, player, career, result)) {
        error = result.error;
        return result.ok ? CareerRead::kMissing : CareerRead::kFailed;
    }
    // Both readers have the same signature, so one loop runs them and stops at the first failure.
    for (const auto read : {ReadRanks, ReadBests}) {
        result = read(connection, player, career.profile);
        if (!result.ok) {
            error = result.error;
            return CareerRead::kFailed;
        }
    }
    return CareerRead::kFound;
}

// Works on the stored document rather than writing a new text, so keys that have no field here are
// not touched. If the document says PlayCount 7 and the profile 8, that value is set and the equal
// ones stay as they were.
std::string CareerFileText(const StoredCareer& career) {
    const data::Career& p = career.profile;
    // A career the database made has no file yet: the writer's own.
    if (career.document.empty()) return data::ProfileText(p, "");
    IniFile file = IniFile::Parse(career.document);
    SetNumberWhereDifferent(file, "FileInfo", "Version", std::to_string(p.version));
    SetTextWhereDifferent(file, "PlayerInfo", "Description", p.Description, data::kNoneText);
    for (const CareerNumber& number : kCareerNumbers) {
        SetNumberWhereDifferent(file, "PlayerInfo", number.key, std::to_string(p.*number.field));
    }
    SetCountersWhereDifferent(file, "TrackTotalRanks", p.TrackTotalRanks);
    SetCountersWhereDifferent(file, "TrackRankedRanks", p.TrackRankedRanks);
    SetEventsWhereDifferent(file, p.EventInfo);
    return file.Text();
}

// The reverse of CareerFileText. Missing numbers become 0 and a missing description becomes
// kNoneText, so a file lacking keys still gives a career.
StoredCareer CareerOfFileText(std::string text) {
    const IniFile file = IniFile::Parse(text);
    StoredCareer career;
    data::Career& p = career.profile;
    p.version = file.GetInt("FileInfo", "Version", 0);
    p.Description = file.Find("PlayerInfo", "Description").value_or(data::kNoneText);
    for (const CareerNumber& number : kCareerNumbers) {
        p.*number.field = file.GetInt("PlayerInfo", number.key, 0);
    }
    p.TrackTotalRanks =
        data::CounterValues(file.Find("PlayerInfo", "TrackTotalRanks").value_or(""));
    p.TrackRankedRanks =
        data::CounterValues(file.Find("PlayerInfo", "TrackRankedRanks").value_or(""));
    p.EventInfo = data::EventEntries(file.Find("EventInfo", "Data").value_or(""));
    // The full text is kept, not only the parsed values: CareerFileText needs it as its starting
    // point.
    career.document = std::move(text);
    return career;
}

// Stops at the first failed statement with the earlier ones already executed, so it belongs inside
// a transaction; WriteCareer opens one around it.
QueryResult ReplaceCareer(Connection& connection, const std::string& player,
                          const StoredCareer& career) {
    QueryResult result = UpsertCareerRow(connection, player, career);
    if (!result.ok) return result;
    // Old rows go before the new ones are inserted. If five levels shrink to three, levels 3 and 4
    // would otherwise remain and ReadRanks would bring them back.
    for (const char* clear : {"DELETE FROM career_ranks WHERE player = $1::bytea",
                              "DELETE FROM personal_bests WHERE player = $1::bytea"}) {
        result = Execute(connection, clear, {ByteaParameter(player)});
        if (!result.ok) return result;
    }
    result = InsertRanks(connection, player, kTotalRanksKind, career.profile.TrackTotalRanks);
    if (!result.ok) return result;
    result = InsertRanks(connection, player, kRankedRanksKind, career.profile.TrackRankedRanks);
    if (!result.ok) return result;
    return InsertBests(connection, player, career.profile.EventInfo);
}

// The transaction keeps other connections from seeing the career between the deletes and the
// inserts, when its ranks and times are gone.
QueryResult WriteCareer(Connection& connection, const std::string& player,
                        const StoredCareer& career) {
    return InTransaction(connection, [&] { return ReplaceCareer(connection, player, career); });
}

CareerNamesResult ListCareers(Connection& connection) {
    QueryResult result =
        Execute(connection, "SELECT encode(player, 'hex') FROM careers ORDER BY player");
    if (!result.ok) return {false, result.error, {}};
    if (!HasColumns(result, 1)) return {false, kOtherShape, {}};
    CareerNamesResult names{true, {}, {}};
    for (const std::vector<std::string>& row : result.rows) {
        // A name whose hex cannot be read is listed as an empty string, not skipped, so there is
        // one entry per row.
        names.players.push_back(BytesOfHex(row[0]).value_or(""));
    }
    return names;
}

}  // namespace kerbo::store
