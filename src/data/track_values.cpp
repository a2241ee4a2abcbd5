/*
 * Turns checkpoints, objects, level data and top-list places into the text of their keys, and
 * reads a top-list place back. Each Append function writes into the caller's builder, and its
 * std::string counterpart wraps that same function in BuiltText, so the two forms cannot differ.
 * Reading takes the fields from the right, which undoes AppendTopValue even for a name with commas
 * in it.
 */
#include "data/track_values.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "data/ini_lists.h"
#include "data/settings.h"

namespace kerbo::data {
namespace {

using platform::TextBuilder;

constexpr std::size_t kValueBuffer = 1024;

// ",a,b,c,..." of floats with 6 decimals, written in one room: the
// builder's bounds are checked once for the whole list.
void AppendCoordinates(TextBuilder& text, std::initializer_list<float> values) {
    // Each value needs one comma and at most kFixedRoom characters, so a list of three asks for 3
    // * (1 + kFixedRoom).
    char* const room = text.Room(values.size() * (1 + kFixedRoom));
    char* at = room;
    for (float value : values) {
        *at++ = ',';
        at = WriteFixed<6>(at, value);
        if (at == nullptr) break;
    }
    // A null `at` means WriteFixed gave up on a value. Advance has not run by then, so none of the
    // list counts as written and the loop below starts again from the first value.
    if (at != nullptr) {
        text.Advance(static_cast<std::size_t>(at - room));
        return;
    }
    for (float value : values) {
        text << ',';
        AppendFixed<6>(text, value);
    }
}

}  // namespace

void AppendCheckpointValue(TextBuilder& text, const Checkpoint& c) {
    AppendFixed<6>(text, c.x);
    AppendCoordinates(text, {c.y, c.z, c.size});
}

void AppendObjectValue(TextBuilder& text, const TrackObject& o) {
    text << o.modelId;
    AppendCoordinates(text, {o.x, o.y, o.z, o.rx, o.ry, o.rz, o.drawDistance});
}

void AppendLevelData(TextBuilder& text, const LevelInfo& info) {
    // The smaller count keeps the index inside info.levels: five levels in the settings and three
    // in the track give three pairs.
    const std::size_t count = std::min(TrackLevelListSize(), info.levels.size());
    for (std::size_t level = 0; level < count; ++level) {
        if (level > 0) text << '|';
        AppendFixed<3>(text, info.levels[level].timeLimit);
        text << ',' << info.levels[level].score;
    }
}

void AppendTopValue(TextBuilder& text, const TopEntry& e) {
    text << e.name << ',';
    AppendFixed<3>(text, e.time);
    text << ',' << e.vehicleModel << ',';
    AppendFixed<3>(text, e.vehicleHealth);
    text << ',' << e.level;
}

std::string CheckpointValue(const Checkpoint& c) {
    return platform::BuiltText(64, [&](TextBuilder& text) { AppendCheckpointValue(text, c); });
}

std::string ObjectValue(const TrackObject& o) {
    return platform::BuiltText(128, [&](TextBuilder& text) { AppendObjectValue(text, o); });
}

std::string LevelData(const LevelInfo& info) {
    return platform::BuiltText(64, [&](TextBuilder& text) { AppendLevelData(text, info); });
}

std::string TopValue(const TopEntry& e) {
    return platform::BuiltText(64 + e.name.size(),
                               [&](TextBuilder& text) { AppendTopValue(text, e); });
}

bool ReadTopEntry(std::string_view value, TopEntry& entry) {
    std::string_view numbers[4];
    // For "A,B,12.500,411,1000.000,2" the passes take "2", "1000.000", "411" and "12.500", and
    // "A,B" is left as the name. The entry is assigned only after all four commas are found, so a
    // false return leaves it untouched.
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

// Compares the bytes, not the numbers: 0.0 and -0.0 differ, while a NaN equals a NaN of the same
// bits.
bool SameFloatBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameTopEntry(const TopEntry& a, const TopEntry& b) {
    return a.name == b.name && SameFloatBits(a.time, b.time) && a.vehicleModel == b.vehicleModel &&
           SameFloatBits(a.vehicleHealth, b.vehicleHealth) && a.level == b.level;
}

}  // namespace kerbo::data
