// The first difference between two tracks, field by field and floats bit
// for bit, as a line for a failure message; empty when they are the same.
#pragma once

#include <string>

#include "data/track.h"
#include "data/track_keys.h"
#include "data/track_values.h"

namespace kerbo::test_support {

namespace track_difference {

// std::to_string gives six decimals, so floats that differ only in their last bits print alike:
// 1.0 and the next float above it both give "1.000000". A message with equal numbers on both sides
// still reports a real difference.
inline std::string Float(float value) { return std::to_string(value); }

// Fields are numbered 0 to 3 in the order of the arrays, so y values of 2 and 3 give "field 1:
// 2.000000 / 3.000000".
inline std::string Checkpoint(const data::Checkpoint& a, const data::Checkpoint& b) {
    const float left[] = {a.x, a.y, a.z, a.size};
    const float right[] = {b.x, b.y, b.z, b.size};
    for (int i = 0; i < 4; ++i) {
        // Plain == would take 0.0 and -0.0 as equal, and a NaN as different from itself.
        if (!data::SameFloatBits(left[i], right[i])) {
            return "field " + std::to_string(i) + ": " + Float(left[i]) + " / " + Float(right[i]);
        }
    }
    return {};
}

// The model id stands for field 0, so the floats count from 1 and "field 4" is rx.
inline std::string Object(const data::TrackObject& a, const data::TrackObject& b) {
    if (a.modelId != b.modelId) {
        return "model " + std::to_string(a.modelId) + " / " + std::to_string(b.modelId);
    }
    const float left[] = {a.x, a.y, a.z, a.rx, a.ry, a.rz, a.drawDistance};
    const float right[] = {b.x, b.y, b.z, b.rx, b.ry, b.rz, b.drawDistance};
    // The bound must match the length of both arrays: a float added to them is not compared until
    // it grows too.
    for (int i = 0; i < 7; ++i) {
        if (!data::SameFloatBits(left[i], right[i])) {
            return "field " + std::to_string(i + 1) + ": " + Float(left[i]) + " / " +
                   Float(right[i]);
        }
    }
    return {};
}

// Both lists are compared position by position, so the same entries in another order count as a
// difference. Timed levels {300, 2}, {600, 1} against the reverse give "timed level 0".
inline std::string Levels(const data::LevelInfo& a, const data::LevelInfo& b) {
    if (a.FailedScoreFix != b.FailedScoreFix) return "FailedScoreFix";
    // The sizes must agree before the loop, which indexes both lists by the length of the first.
    if (a.levels.size() != b.levels.size()) return "level count";
    for (std::size_t i = 0; i < a.levels.size(); ++i) {
        if (a.levels[i].score != b.levels[i].score ||
            !data::SameFloatBits(a.levels[i].timeLimit, b.levels[i].timeLimit)) {
            return "level " + std::to_string(i);
        }
    }
    if (a.timedLevels.size() != b.timedLevels.size()) return "timed level count";
    for (std::size_t i = 0; i < a.timedLevels.size(); ++i) {
        if (a.timedLevels[i].level != b.timedLevels[i].level ||
            !data::SameFloatBits(a.timedLevels[i].timeLimit, b.timedLevels[i].timeLimit)) {
            return "timed level " + std::to_string(i);
        }
    }
    return {};
}

}  // namespace track_difference

inline std::string TrackDifference(const data::Track& a, const data::Track& b) {
    namespace d = track_difference;
    // The fields of the key table's numbers and texts, a new key's with them.
    for (const data::TrackKey& key : data::kTrackKeys) {
        if (key.number != nullptr && data::NumberOf(key, a) != data::NumberOf(key, b)) {
            return key.name;
        }
        if (key.text != nullptr && data::TextOf(key, a) != data::TextOf(key, b)) return key.name;
    }
    if (a.name != b.name) return "name";
    if (a.checkpointCount != b.checkpointCount) return "checkpointCount";
    if (a.checkpoints.size() != b.checkpoints.size()) return "checkpoints";
    for (std::size_t i = 0; i < a.checkpoints.size(); ++i) {
        const std::string difference = d::Checkpoint(a.checkpoints[i], b.checkpoints[i]);
        if (!difference.empty()) return "checkpoint " + std::to_string(i) + " " + difference;
    }
    if (a.objectCount != b.objectCount) return "objectCount";
    if (a.objects.size() != b.objects.size()) return "objects";
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const std::string difference = d::Object(a.objects[i], b.objects[i]);
        if (!difference.empty()) return "object " + std::to_string(i) + " " + difference;
    }
    const std::string levels = d::Levels(a.levelInfo, b.levelInfo);
    if (!levels.empty()) return levels;
    for (int place = 0; place < data::kTopListSize; ++place) {
        if (!data::SameTopEntry(a.topList[place], b.topList[place])) {
            return "top place " + std::to_string(place + 1);
        }
    }
    return {};
}

}  // namespace kerbo::test_support
