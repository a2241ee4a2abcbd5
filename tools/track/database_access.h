// kerbo-track's connection to a kerbo database: libpq loaded at run time,
// the password from libpq's own means only (password file, PGPASSWORD,
// service file): a string that holds one is refused, as the server does.
// What is printed of a connection string is only what
// store::DescribeConnectionForLog keeps.
#pragma once

#include <optional>
#include <string>

#include "store/postgres/connection.h"

namespace kerbo::track {

struct DatabaseOpen {
    std::optional<store::Connection> connection;
    std::string error;  // one line, safe to print
};

DatabaseOpen OpenDatabase(const std::string& conninfo);

// libpq's message with every quoted part that comes from the connection
// string, and is not among what may be logged of it, left out: a malformed
// string is quoted back, password and all.
std::string SafeConnectionError(const store::LibpqFunctions& libpq, const std::string& message,
                                const std::string& conninfo);

}  // namespace kerbo::track
