// The one walk over a track file's keys that both readers make: the table's
// order is the order of the refusals (version, checkpoints, objects,
// levels), each reader finds the values its own way. `Values` gives, for a
// key of the table:
//   Integer(key) and Text(key): the value, or the key's default;
//   Checkpoints, Objects (key, path, track), Levels (key, path,
//   requiredLevels, track): the lists into the track, false after the
//   refusal's line;
//   TopList(key, track).
#pragma once

#include <string>

#include "data/track.h"
#include "data/track_keys.h"
#include "data/track_rejections.h"

namespace kerbo::data {

template <typename Values>
bool ReadTrackKeys(Values& values, const std::string& path, int requiredLevels, Track& track) {
    for (const TrackKey& key : kTrackKeys) {
        switch (key.kind) {
            case TrackKeyKind::kVersion:
                track.version = values.Integer(key);
                if (track.version > kFileVersion) {
                    LogTrackVersionBeyond(path);
                    return false;
                }
                break;
            case TrackKeyKind::kInteger:
                if (track.version >= key.sinceVersion) key.number(track) = values.Integer(key);
                break;
            case TrackKeyKind::kText:
                if (track.version >= key.sinceVersion) key.text(track) = values.Text(key);
                break;
            case TrackKeyKind::kCheckpoints:
                if (!values.Checkpoints(key, path, track)) return false;
                break;
            case TrackKeyKind::kObjects:
                if (!values.Objects(key, path, track)) return false;
                break;
            case TrackKeyKind::kLevels:
                if (!values.Levels(key, path, requiredLevels, track)) return false;
                break;
            case TrackKeyKind::kTopList:
                values.TopList(key, track);
                break;
        }
    }
    return true;
}

}  // namespace kerbo::data
