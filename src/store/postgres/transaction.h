// Statements that take effect together or not at all: a transaction of
// their own, or a savepoint inside the caller's transaction (so that one
// failed part of a larger transaction can be given up alone).
#pragma once

#include <functional>
#include <string_view>

#include "store/postgres/connection.h"

namespace kerbo::store {

// BEGIN, `work`, then COMMIT when it succeeded, else ROLLBACK.
QueryResult InTransaction(Connection& connection, const std::function<QueryResult()>& work);

// SAVEPOINT `name`, `work`, then RELEASE when it succeeded, else ROLLBACK
// TO the savepoint; the caller's transaction goes on either way. `name` is
// the caller's constant, never outside input.
QueryResult InSavepoint(Connection& connection, std::string_view name,
                        const std::function<QueryResult()>& work);

}  // namespace kerbo::store
