/*
 * Reports why a track file is refused and, for the two counted lists, decides it too. The Log
 * functions run after their caller has chosen to refuse; the Accepted functions compare the
 * announced count with the usable lines and log before giving false, so the caller just returns.
 */
#include "data/track_rejections.h"

#include "host/log.h"

namespace kerbo::data {

void LogTrackUnreadable(const std::string& path) {
    host::Log("    > Kerbo: Failed to read \"%s\", skipped.", path.c_str());
    host::LogFileFailureReason();
}

void LogTrackVersionBeyond(const std::string& path) {
    host::Log("    > Kerbo: The version of \"%s\" is beyond the plugin version, skipped.",
              path.c_str());
}

void LogNoCheckpoints(const std::string& path) {
    host::Log("    > Kerbo: The checkpoint count of \"%s\" is 0, skipped.", path.c_str());
}

bool CheckpointsAccepted(std::int32_t count, std::uint32_t appended, const std::string& path) {
    // The sign is tested before the cast, which would turn -1 into 4294967295. A count of 3 with 2
    // usable lines ends here.
    if (count < 0 || appended < static_cast<std::uint32_t>(count)) {
        host::Log(
            "\n    > Kerbo: The practical checkpoint count(%d) in \"%s\" is smaller than the "
            "specific count(%d), which is abnormal, skipped.",
            static_cast<int>(appended), path.c_str(), count);
        return false;
    }
    // The scan refuses a count of 0 before calling, so from there this catches a count of 1.
    if (count < 2) {
        host::Log(
            "\n    > Kerbo: The practical checkpoint count(%d) in \"%s\" is smaller than 2, which "
            "is abnormal, skipped.",
            static_cast<int>(appended), path.c_str());
        return false;
    }
    return true;
}

bool ObjectsAccepted(std::int32_t count, std::uint32_t appended, const std::string& path) {
    // Objects have no minimum: 0 announced with 0 found is accepted.
    if (count >= 0 && appended >= static_cast<std::uint32_t>(count)) return true;
    host::Log(
        "\n    > Kerbo: The practical object count(%d) in \"%s\" is smaller than the specific "
        "count(%d), which is abnormal, skipped.",
        static_cast<int>(appended), path.c_str(), count);
    return false;
}

void LogLevelShortfall(std::size_t levels, const std::string& path, int requiredLevels) {
    host::Log(
        "\n    > Kerbo: The practical LevelInfo count(%d) in \"%s\" is smaller than the "
        "specific count(%d) in settings, which is abnormal, skipped.",
        static_cast<int>(levels), path.c_str(), requiredLevels);
}

}  // namespace kerbo::data
