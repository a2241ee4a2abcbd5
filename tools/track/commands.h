// The sub-commands of kerbo-track. Each returns the process's exit status:
// 0 success, 1 the data has a fault (a track rejected), 2 the command could
// not run (usage, a file that cannot be read or written).
#pragma once

#include <string>
#include <vector>

namespace kerbo::track {

int CheckCommand(const std::string& settingsFile, const std::vector<std::string>& paths);
// Refuses an existing output that is not an earlier map unless `force`.
int MapCommand(const std::string& settingsFile, const std::string& trackFile,
               const std::string& output, bool force);
int TopCommand(const std::string& settingsFile, const std::string& trackFile);
// The site of the data files, or with `conninfo` of the database (the
// directory then gives the settings only). Refuses an output directory
// holding files the tool did not write unless `force`.
int WebCommand(const std::string& directory, const std::string& output, bool force,
               const std::string& conninfo = {});

}  // namespace kerbo::track
