// Numbers from the text of a database value. A value another program wrote
// may be anything: what is not a number reads as 0, a float that is not
// finite as 0, an integer out of range is clamped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/postgres/connection.h"

namespace kerbo::store {

float FloatValue(std::string_view text);
std::int32_t IntValue(std::string_view text);
std::int64_t BigintValue(std::string_view text);

// Whether every row has at least the `columns` values a reader takes from it
// (a result of another shape is refused with kOtherShape, never read past).
bool HasColumns(const QueryResult& result, std::size_t columns);
inline constexpr const char* kOtherShape = "the database gave rows of another shape";

}  // namespace kerbo::store
