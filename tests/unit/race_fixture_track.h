// The race fixture's track Sprint (tests/e2e/fixtures/race), under any name:
// the store tests save and race a real track file's content.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data/track.h"
#include "data/track_file.h"

namespace kerbo::test_support {

inline data::Track RaceFixtureTrack(const std::string& name) {
    std::ifstream in(std::string(KERBO_SOURCE_DIR) +
                         "/tests/e2e/fixtures/race/scriptfiles/Kerbo/Tracks/Sprint.ini",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    data::Track track;
    EXPECT_TRUE(data::ReadTrackText(text.str(), data::TrackFilePath(name), track));
    track.name = name;
    return track;
}

}  // namespace kerbo::test_support
