// The value texts of a track file's keys: as kerbo's writer formats them,
// and a top-list place as the reader reads it. The file's writer and the
// database's rows share them, so both give the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "data/track.h"
#include "ini/ini.h"
#include "platform/text_builder.h"

namespace kerbo::data {

// "x,y,z,size" and "model,x,y,z,rx,ry,rz,drawdistance", 6 decimals.
std::string CheckpointValue(const Checkpoint& checkpoint);
std::string ObjectValue(const TrackObject& object);
void AppendCheckpointValue(platform::TextBuilder& text, const Checkpoint& checkpoint);
void AppendObjectValue(platform::TextBuilder& text, const TrackObject& object);
// "timelimit,score|..." with 3 decimals: one pair per level of the
// settings, but never past the track's own list.
std::string LevelData(const LevelInfo& info);
void AppendLevelData(platform::TextBuilder& text, const LevelInfo& info);
// "name,time,vehicle,health,level", time and health with 3 decimals.
std::string TopValue(const TopEntry& entry);
void AppendTopValue(platform::TextBuilder& text, const TopEntry& entry);

// The four numeric fields are the last four: a player's name may hold ','
// and is everything before them. False for fewer than four commas.
bool ReadTopEntry(std::string_view value, TopEntry& entry);
// The entry the reader takes from place `place` (1 .. kTopListSize) of the
// file: a missing or malformed line is an empty place.
TopEntry TopEntryOfFile(const ini::IniFile& file, int place);

bool SameFloatBits(float a, float b);
bool SameTopEntry(const TopEntry& a, const TopEntry& b);

}  // namespace kerbo::data
