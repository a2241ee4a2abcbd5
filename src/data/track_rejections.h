// The console lines of a track file the readers refuse: one line per
// refused file, naming it by its path.
#pragma once

#include <cstdint>
#include <string>

namespace kerbo::data {

void LogTrackUnreadable(const std::string& path);
void LogTrackVersionBeyond(const std::string& path);
void LogNoCheckpoints(const std::string& path);
// The verdict on the lines a reader found for a count of the file (the
// checkpoints: at least 2, all there; the objects: all there): true when
// accepted, else false after the refusal's line. `appended` lines usable.
bool CheckpointsAccepted(std::int32_t count, std::uint32_t appended, const std::string& path);
bool ObjectsAccepted(std::int32_t count, std::uint32_t appended, const std::string& path);
void LogLevelShortfall(std::size_t levels, const std::string& path, int requiredLevels);

}  // namespace kerbo::data
