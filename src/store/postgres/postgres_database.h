// The PostgreSQL database behind the database thread: a libpq connection
// (the one Load opened, or one made when needed), kerbo's statements and
// queries on it, failures told apart by SQLSTATE.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "store/database/database.h"
#include "store/postgres/connection.h"

namespace kerbo::store {

std::unique_ptr<Database> MakePostgresDatabase(std::shared_ptr<const Libpq> libpq,
                                               std::string conninfo, Deadlines deadlines,
                                               std::optional<Connection> connection);

}  // namespace kerbo::store
