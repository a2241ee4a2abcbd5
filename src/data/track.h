// A track and its parts: plain value types, copied whole by the catalogue
// and the editor. Fields are camelCase, except those that carry the design's
// own names, which are the track file's keys (Description, PlayCount,
// FailedScoreFix, …), as the career's fields in career.h are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kerbo::data {

struct Checkpoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float size = 0.0f;
};

struct TrackObject {
    std::int32_t modelId = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
    float rz = 0.0f;
    float drawDistance = 0.0f;
};

struct TrackLevel {
    std::int32_t score = 0;
    float timeLimit = 0.0f;  // seconds; 0 = no time limit
};

// A level with a time limit, as the track view lists it and finish times
// are graded against it.
struct TimedLevel {
    float timeLimit = 0.0f;
    std::int32_t level = 0;
};

struct LevelInfo {
    std::vector<TrackLevel> levels;  // indexed by level number
    std::int32_t FailedScoreFix = 0;
    // The timed levels among the first trackLevelCount levels at reading,
    // by ascending time limit (equal limits in level order).
    std::vector<TimedLevel> timedLevels;
};

// The time of an empty top-list place: later than any finish.
inline constexpr float kEmptyTopTime = 2147483648.0f;

// A default-made entry is an empty place ("NULL", 2147483648.0, 0, 0.0, 0).
struct TopEntry {
    std::string name = "NULL";
    float time = kEmptyTopTime;
    std::int32_t vehicleModel = 0;
    float vehicleHealth = 0.0f;
    std::int32_t level = 0;  // -1 for an event without time limit
};

TopEntry EmptyTopEntry();

inline constexpr int kTopListSize = 10;

// "None" (GBK): the description and designer of a file that has none, and a
// player's description until they write one.
inline constexpr const char* kNoneText = "无";

struct Track {
    std::int32_t version = 0;
    std::string name;  // the file name without ".ini"
    std::string Description;
    std::string Designer;
    std::int32_t PlayCount = 0;
    std::int32_t Interior = 0;
    std::uint32_t checkpointCount = 0;
    std::vector<Checkpoint> checkpoints;  // race order; the last is the finish
    std::uint32_t objectCount = 0;
    std::vector<TrackObject> objects;
    LevelInfo levelInfo;
    std::array<TopEntry, kTopListSize> topList;  // place 1 first
};

}  // namespace kerbo::data
