// kerbo's tables in PostgreSQL, created and migrated by kerbo itself: the
// table kerbo_schema holds the version the tables are at.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/postgres/connection.h"

namespace kerbo::store {

// The schema version this module creates and reads.
inline constexpr int kModuleSchemaVersion = 2;

struct MigrationOutcome {
    bool ok = false;
    int version = 0;    // the database's version afterwards (or as found, when refused)
    std::string error;  // why not, for a console line
};

// The statements that bring a database of version `version` - 1 to
// `version` (1 .. kModuleSchemaVersion); none for another number.
std::span<const std::string_view> MigrationStatements(int version);

struct SchemaVersionRead {
    int version = 0;    // as found; a version beyond int reads as its largest value
    std::string error;  // empty when this module can migrate from `version`
};

// The version of kerbo_schema's rows, each read as (version::text,
// version IS NULL): no row is version 0; a second row, NULL, or a text that
// is not a version number is refused, as is a version newer than this
// module's. The refusals are console texts ("the database's schema version ...").
SchemaVersionRead ParseSchemaVersion(const std::vector<std::vector<std::string>>& rows);

// Why a reader of the tables (kerbo-track's export and web site) cannot
// read this database as it stands, without changing it: empty when it is at
// this module's version.
std::string SchemaVersionFault(Connection& connection);

// Applies, inside one transaction, every version the database lacks; a
// database already at this module's version is left as it is. A database
// of a newer version is refused and left untouched.
MigrationOutcome MigrateSchema(Connection& connection);

}  // namespace kerbo::store
