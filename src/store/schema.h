// kerbo's tables in PostgreSQL, created and migrated by kerbo itself: the
// table kerbo_schema holds the version the tables are at.
#pragma once

#include <string>

#include "store/connection.h"

namespace kerbo::store {

// The schema version this module creates and reads.
inline constexpr int kModuleSchemaVersion = 1;

struct MigrationOutcome {
    bool ok = false;
    int version = 0;    // the database's version afterwards (or as found, when refused)
    std::string error;  // why not, for a console line
};

// Applies, inside one transaction, every version the database lacks; a
// database already at this module's version is left as it is. A database
// of a newer version is refused and left untouched.
MigrationOutcome MigrateSchema(Connection& connection);

}  // namespace kerbo::store
