// What of a libpq connection string may be logged, and whether it may be
// used at all: both read the string with libpq's own parser, so that every
// spelling libpq accepts (keyword=value, URIs, percent-encoded keys) is read
// as libpq will read it when it connects.
#pragma once

#include <string>

#include "store/postgres/libpq_library.h"

namespace kerbo::store {

// "host=... port=... dbname=... user=..." with the parts the string sets,
// in that order; never a password or any other setting. Empty for a string
// libpq cannot parse.
std::string DescribeConnectionForLog(const LibpqFunctions& libpq, const std::string& conninfo);

// Why a connection string from the settings is not used ("is malformed",
// "holds a password ..."), or empty when it may be. libpq's own message
// about a malformed string is never passed on: it may quote the string.
std::string ConnectionStringFault(const LibpqFunctions& libpq, const std::string& conninfo);

}  // namespace kerbo::store
