// A fixture for the data-file tests: a fresh server directory as the working
// directory (the readers use paths relative to it), the console lines
// collected, and the global tables emptied before and after.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/track_catalogue.h"
#include "plugin/module_reset.h"
#include "scratch_dir.h"
#include "support/log_capture.h"

namespace kerbo::testing {

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_.path());
        std::filesystem::create_directories("scriptfiles/Kerbo/Tracks");
        std::filesystem::create_directories("scriptfiles/Kerbo/Players");
        logCapture_.emplace(
            [this](const std::string& line) { log.push_back(WithLinuxSeparators(line)); });
        plugin::ResetModuleState();
        data::settings.version = 0;
    }
    void TearDown() override {
        logCapture_.reset();
        plugin::ResetModuleState();
        std::filesystem::current_path(previous_);
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& path) const { return root_.Read(path); }
    // Level names and a count, as a successful settings load leaves them.
    static void UseLevels(int count) {
        data::ResetSettings();
        data::settings.trackLevelCount = count;
        for (int i = 0; i < count; ++i)
            data::settings.trackLevelNames.push_back("L" + std::to_string(i));
    }

    // The smallest track file the readers take at one level.
    static inline const std::string kValidTrack =
        "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\n"
        "[LevelInfo]\nData=300,50\n";
    // The catalogue's track names, in its order.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < data::TrackCount(); ++i) names.push_back(data::TrackAt(i)->name);
        return names;
    }

    std::vector<std::string> log;

    // The Windows build logs its paths with backslashes; the expected lines
    // are written once, in the Linux form (no logged text has another
    // backslash).
    static std::string WithLinuxSeparators(std::string line) {
#if defined(_WIN32)
        std::replace(line.begin(), line.end(), '\\', '/');
#endif
        return line;
    }

private:
    std::filesystem::path previous_;
    test_support::ScratchDir root_;  // removed after TearDown left it
    std::optional<test_support::LogCapture> logCapture_;
};

}  // namespace kerbo::testing
