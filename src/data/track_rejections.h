// The console lines of a track file the readers refuse: one line per
// refused file, naming it by its path.
#pragma once

#include <cstdint>
#include <string>

namespace kerbo::data {

void LogTrackUnreadable(const std::string& path);
void LogTrackVersionBeyond(const std::string& path);
void LogNoCheckpoints(const std::string& path);
void LogCheckpointShortfall(std::uint32_t appended, const std::string& path, std::int32_t count);
void LogTooFewCheckpoints(std::uint32_t appended, const std::string& path);
void LogObjectShortfall(std::uint32_t appended, const std::string& path, std::int32_t count);
void LogLevelShortfall(std::size_t levels, const std::string& path);

}  // namespace kerbo::data
