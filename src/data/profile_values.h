// The value texts of a profile file's lists: as kerbo's writer formats
// them and as its reader reads them. The file's writer and the database's
// rows share them, so both give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/player_slot.h"

namespace kerbo::data {

// The counters of every level of the settings, and every counter the list
// holds beyond them; a level the list has no counter for (the count grew
// since the player connected) is written as 0.
std::string CounterList(const std::vector<std::int32_t>& counters);
// Every field of the list, however many ("" is one field, 0).
std::vector<std::int32_t> CounterValues(std::string_view text);

// "track,besttime|..." (3 decimals). A track name holding a field or entry
// separator cannot be stored in an entry (it would read back under another
// name): such entries are left out.
std::string EventData(const std::vector<EventInfoEntry>& entries);
// Every entry of the text with at least two fields, in order.
std::vector<EventInfoEntry> EventEntries(std::string_view text);

}  // namespace kerbo::data
