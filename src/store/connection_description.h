// What of a libpq connection string may be logged: the host, port, database
// and user, never a password or any other setting.
#pragma once

#include <string>

namespace kerbo::store {

// "host=... port=... dbname=... user=..." with the parts the string names,
// in its order; both the keyword=value form and the postgresql:// URI form
// are read. Anything else, a malformed remainder above all, is left out.
std::string DescribeConnectionForLog(const std::string& conninfo);

// Why a connection string from the settings is not used ("is malformed",
// "holds a password ..."), or empty when it may be.
std::string ConnectionStringFault(const std::string& conninfo);

}  // namespace kerbo::store
