/*
 * Turns one track file's text into a tracks row and its top list into finishes. The order of the
 * statements matters: the row first, then its play count and clear time, then the removal of
 * earlier imported finishes, then one insert per filled place. The first statement that fails ends
 * the import with its result, and undoing the ones before it is left to the caller's transaction.
 */
#include "store/postgres/track_import.h"

#include <cmath>
#include <limits>

#include "data/track.h"
#include "data/track_values.h"
#include "ini/ini.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/parameter_text.h"
#include "store/postgres/track_rows.h"

namespace kerbo::store {
namespace {

// The track's name in hex: finish ids are text, a name any bytes.
std::string ImportedFinishId(const std::string& track, int place) {
    // Track "a" at place 3 gives import/61/3; ImportTrackText finds earlier imports by the import/
    // prefix.
    return "import/" + HexOfBytes(track) + "/" + std::to_string(place);
}

// The place also sets finished_at: places 1 and 2 lie 1 and 2 microseconds after the start of
// 1970, so equal times still sort in the file's order.
QueryResult InsertPlace(Connection& connection, const std::string& track, int place,
                        const data::TopEntry& entry) {
    return Execute(
        connection,
        "INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health,"
        " level, server, finished_at) VALUES ($1, $2::bytea, $3::bytea,"
        " $4::real, $5::bigint,"
        " $6::integer, $7::real, $8::integer, 'import',"
        " '1970-01-01 00:00:00+00'::timestamptz + $9::integer * interval '1 microsecond')"
        " ON CONFLICT (finish_id) DO NOTHING",
        {ImportedFinishId(track, place), ByteaParameter(track), ByteaParameter(entry.name),
         FloatText(entry.time), std::to_string(TimeMilliseconds(entry.time)),
         std::to_string(entry.vehicleModel), FloatText(entry.vehicleHealth),
         std::to_string(entry.level), std::to_string(place)});
}

}  // namespace

std::int64_t TimeMilliseconds(float seconds) {
    // Well inside bigint: a double holds every integer up to 2^53 exactly.
    constexpr double kLimit = 9.0e15;
    const double milliseconds = std::round(static_cast<double>(seconds) * 1000.0);
    // Written as a negation so that NaN, which fails every comparison, ends here too: casting it
    // or an out-of-range double to an integer is undefined.
    if (!(milliseconds > -kLimit)) return static_cast<std::int64_t>(-kLimit);
    if (!(milliseconds < kLimit)) return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(milliseconds);
}

QueryResult ImportTrackText(Connection& connection, const std::string& name, std::string text) {
    const TrackRow row = RowOfFileText(name, std::move(text));
    QueryResult result = UpsertTrack(connection, row);
    if (!result.ok) return result;
    // The upsert leaves both columns alone on an existing row. A clear time later than 1970 would
    // hide the imported finishes from the top ten.
    result = Execute(connection,
                     "UPDATE tracks SET play_count = $2::integer, top_cleared_at = '-infinity'"
                     " WHERE name = $1::bytea",
                     {ByteaParameter(name), row.playCount});
    if (!result.ok) return result;
    // Has to run before the inserts, whose ON CONFLICT DO NOTHING would otherwise keep a place's
    // old finish.
    result = Execute(connection,
                     "DELETE FROM finishes WHERE track = $1::bytea"
                     " AND starts_with(finish_id, 'import/')",
                     {ByteaParameter(name)});
    if (!result.ok) return result;
    const ini::IniFile file = ini::IniFile::Parse(row.document);
    for (int place = 1; place <= data::kTopListSize; ++place) {
        const data::TopEntry entry = data::TopEntryOfFile(file, place);
        // Passes over an empty place, or a NaN time, without stopping, so later places keep their
        // numbers.
        if (!(entry.time < data::kEmptyTopTime)) continue;
        result = InsertPlace(connection, name, place, entry);
        if (!result.ok) return result;
    }
    return result;
}

}  // namespace kerbo::store
