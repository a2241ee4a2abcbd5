// kerbo-track's commands between a server's data files and a kerbo
// database. Exit status as the other commands: 0 done, 1 some files or rows
// were left out (each named), 2 the command could not run.
#pragma once

#include <string>

namespace kerbo::track {

// Every track and profile file of the server directory (or of its
// scriptfiles/Kerbo) into the database, in one transaction.
int ImportCommand(const std::string& conninfo, const std::string& directory);

// Every track and career of the database as files in the Tracks and Players
// directories of `directory` (its scriptfiles/Kerbo when it has one; made
// when missing). Directories that already hold .ini files are refused
// unless `force`; then the files written are replaced, no other is touched.
int ExportCommand(const std::string& conninfo, const std::string& directory, bool force);

}  // namespace kerbo::track
