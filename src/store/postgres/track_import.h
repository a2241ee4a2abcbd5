// A track file brought into the database: its row (the file's own value
// texts, its bytes kept) and its top list as finishes of the server
// "import", dated before any race so that the file's places hold, ties in
// the file's order. A track imported again has its imported places
// replaced; the finishes servers recorded stay.
#pragma once

#include <cstdint>
#include <string>

#include "store/postgres/connection.h"

namespace kerbo::store {

// Inside the caller's transaction. The play count is the file's and the
// top list counts from the start of time.
QueryResult ImportTrackText(Connection& connection, const std::string& name, std::string text);

// The milliseconds of a time in seconds, rounded, within bigint's range.
std::int64_t TimeMilliseconds(float seconds);

}  // namespace kerbo::store
