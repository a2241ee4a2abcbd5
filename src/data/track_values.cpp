#include "data/track_values.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "data/ini_lists.h"
#include "data/settings.h"

namespace kerbo::data {
namespace {

constexpr std::size_t kValueBuffer = 1024;

// "a,b,c,..." of floats with 6 decimals, after an optional leading text.
std::string CoordinateList(std::string text, std::initializer_list<float> values) {
    text.reserve(text.size() + values.size() * 16);
    for (float value : values) {
        if (!text.empty()) text += ',';
        AppendFixed(text, value, 6);
    }
    return text;
}

}  // namespace

std::string CheckpointValue(const Checkpoint& c) {
    return CoordinateList({}, {c.x, c.y, c.z, c.size});
}

std::string ObjectValue(const TrackObject& o) {
    return CoordinateList(std::to_string(o.modelId),
                          {o.x, o.y, o.z, o.rx, o.ry, o.rz, o.drawDistance});
}

std::string LevelData(const LevelInfo& info) {
    const std::size_t count = std::min(TrackLevelListSize(), info.levels.size());
    std::string data;
    for (std::size_t level = 0; level < count; ++level) {
        if (level > 0) data += '|';
        data += FormatFixed(info.levels[level].timeLimit, 3) + ',' +
                std::to_string(info.levels[level].score);
    }
    return data;
}

std::string TopValue(const TopEntry& e) {
    return e.name + ',' + FormatFixed(e.time, 3) + ',' + std::to_string(e.vehicleModel) + ',' +
           FormatFixed(e.vehicleHealth, 3) + ',' + std::to_string(e.level);
}

bool ReadTopEntry(std::string_view value, TopEntry& entry) {
    std::string_view numbers[4];
    for (int i = 3; i >= 0; --i) {
        const std::size_t comma = value.rfind(',');
        if (comma == std::string_view::npos) return false;
        numbers[i] = value.substr(comma + 1);
        value = value.substr(0, comma);
    }
    entry = {std::string(value), FieldToFloat(numbers[0]), FieldToInt(numbers[1]),
             FieldToFloat(numbers[2]), FieldToInt(numbers[3])};
    return true;
}

TopEntry TopEntryOfFile(const ini::IniFile& file, int place) {
    TopEntry entry;
    const std::string value =
        file.GetString("PlayerTopInfo", std::to_string(place), "", kValueBuffer);
    if (!ReadTopEntry(value, entry)) entry = EmptyTopEntry();
    return entry;
}

bool SameFloatBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameTopEntry(const TopEntry& a, const TopEntry& b) {
    return a.name == b.name && SameFloatBits(a.time, b.time) && a.vehicleModel == b.vehicleModel &&
           SameFloatBits(a.vehicleHealth, b.vehicleHealth) && a.level == b.level;
}

}  // namespace kerbo::data
