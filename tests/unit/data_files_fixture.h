// A fixture for the data-file tests: a fresh server directory as the working
// directory (the readers use paths relative to it), the console lines
// collected, and the global tables emptied before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/track_catalogue.h"
#include "host/log.h"

namespace kerbo::testing {

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kerbo-data-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::filesystem::current_path(root_);
        std::filesystem::create_directories("scriptfiles/Kerbo/Tracks");
        std::filesystem::create_directories("scriptfiles/Kerbo/Players");
        host::SetLogSinkForTesting([this](const std::string& line) { log.push_back(line); });
        data::ResetSettings();
        data::settings.version = 0;
        data::ClearTracks();
    }
    void TearDown() override {
        host::SetLogSinkForTesting(nullptr);
        data::ResetSettings();
        data::ClearTracks();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Level names and a count, as a successful settings load leaves them.
    static void UseLevels(int count) {
        data::ResetSettings();
        data::settings.trackLevelCount = count;
        for (int i = 0; i < count; ++i)
            data::settings.trackLevelNames.push_back("L" + std::to_string(i));
    }

    std::vector<std::string> log;

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

}  // namespace kerbo::testing
