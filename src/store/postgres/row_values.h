// The shape of a query's rows; the numbers in them read as value_text.h
// reads them.
#pragma once

#include <cstddef>

#include "store/database/value_text.h"
#include "store/postgres/connection.h"

namespace kerbo::store {

// Whether every row has at least the `columns` values a reader takes from it
// (a result of another shape is refused with kOtherShape, never read past).
bool HasColumns(const QueryResult& result, std::size_t columns);
inline constexpr const char* kOtherShape = "the database gave rows of another shape";

}  // namespace kerbo::store
