/*
 * Turns counter lists and best times into the separated texts of a stored profile and back.
 * CounterList pairs with CounterValues and EventData with EventEntries; a change to a separator or
 * number format has to be made on both sides.
 */
#include "data/profile_values.h"

#include <algorithm>

#include "data/ini_lists.h"
#include "data/settings.h"

namespace kerbo::data {
namespace {

bool CanStoreEntry(const EventInfoEntry& entry) {
    return entry.track.find_first_of(",|") == std::string::npos;
}

}  // namespace

std::string CounterList(const std::vector<std::int32_t>& counters) {
    std::string text;
    // The longer of the two wins: with 3 levels, counters 5,1 give "5,1,0", while 5,1,2,7 are all
    // written.
    const std::size_t count = std::max(TrackLevelListSize(), counters.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(i < counters.size() ? counters[i] : 0);
    }
    return text;
}

std::vector<std::int32_t> CounterValues(std::string_view text) {
    std::vector<std::int32_t> values;
    for (const std::string& field : SplitList(text, ',')) values.push_back(FieldToInt(field));
    return values;
}

std::string EventData(const std::vector<EventInfoEntry>& entries) {
    std::string data;
    for (const EventInfoEntry& entry : entries) {
        if (!CanStoreEntry(entry)) continue;
        if (!data.empty()) data += '|';
        // A time of 61.5 on track A becomes "A,61.500".
        data += entry.track + ',' + FormatFixed(entry.bestTime, 3);
    }
    return data;
}

std::vector<EventInfoEntry> EventEntries(std::string_view text) {
    std::vector<EventInfoEntry> entries;
    for (const std::string& piece : SplitList(text, '|')) {
        const std::vector<std::string> fields = SplitList(piece, ',');
        // A piece without a time is skipped; fields after the second are ignored.
        if (fields.size() < 2) continue;
        entries.push_back({fields[0], FieldToFloat(fields[1])});
    }
    return entries;
}

}  // namespace kerbo::data
