// The rankings site's data from a kerbo database: every track row read as
// the server reads it, with its top ten over every server's finishes, and
// every career read as the server would read its exported profile file.
#pragma once

#include <string>
#include <vector>

#include "site.h"
#include "store/postgres/connection.h"

namespace kerbo::track {

// Needs the plugin's settings loaded. False with `error` when a query fails;
// the plugin's lines for refused rows go to `consoleLines`.
bool ReadDatabaseSite(store::Connection& connection, SiteData& site,
                      std::vector<std::string>& consoleLines, std::string& error);

}  // namespace kerbo::track
