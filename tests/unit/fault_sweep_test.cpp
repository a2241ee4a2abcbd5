// Every file-system call of each key operation fails once, inline and
// behind the write-behind writer: whatever call fails, every file reads back
// as it was or as its new version, no track or profile on disk is lost or
// doubled, a failure that changed the outcome said so on the console, and
// the server goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "data/paths.h"
#include "data/profile_file.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "editor/build_mode.h"
#include "editor_fixture.h"
#include "fault_injecting_file_system.h"
#include "host/dialog_ids.h"
#include "host/module_state.h"
#include "platform/write_behind_file_system.h"
#include "plugin/lifecycle.h"
#include "plugin/module_reset.h"
#include "plugin/store_wiring.h"
#include "plugin/write_behind_saves.h"
#include "race/event.h"
#include "store/ini/track_files.h"
#include "store/store.h"

namespace kerbo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Files = std::map<std::string, std::string>;  // path -> bytes

constexpr const char* kSettingsText =
    "[FileInfo]\r\nVersion=2\r\n[TrackLevelInfo]\r\nCount=3\r\nData=L0,L1,L2\r\n"
    "[PlayerLevelInfo]\r\nData=100,200,300\r\n";

// A track file's path as FilesOnDisk names it ('/' on every platform).
std::string TrackPath(const std::string& name) {
    return fs::path(data::TrackFilePath(name)).generic_string();
}

// Every file below scriptfiles/Kerbo, by its path.
Files FilesOnDisk() {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator("scriptfiles/Kerbo")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().generic_string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

int CountIn(const Files& files, const std::string& directory) {
    int count = 0;
    for (const auto& [path, bytes] : files) {
        if (fs::path(path).parent_path() == fs::path(directory) && path.ends_with(".ini")) ++count;
    }
    return count;
}

struct Operation {
    const char* name;
    std::function<void(class FaultSweepTest&)> prepare;  // after the fresh start
    std::function<void(class FaultSweepTest&)> run;      // meets the faults
    // A rename's new path -> its old one: the new name may hold the old bytes.
    std::map<std::string, std::string> moved;
};

class FaultSweepTest : public EditorTest {
public:
    // The server directory as every run starts from it, loaded.
    void FreshStart() {
        platform::SetFileSystem(nullptr);
        abi::Amx* const script = host::InterfaceScript;  // the fake server's
        plugin::ResetModuleState();
        host::InterfaceScript = script;
        fs::remove_all("scriptfiles/Kerbo");
        fs::create_directories("scriptfiles/Kerbo/Tracks");
        fs::create_directories("scriptfiles/Kerbo/Players");
        WriteFile(data::kSettingsPath, kSettingsText);
        ASSERT_TRUE(data::LoadSettings());
        AddTrack(MakeTrack("Sprint", 2));
        AddTrack(MakeTrack("Loop", 3));
        for (int id : {1, 2}) {
            plugin::ResetSlotOfPlayer(id);
            static_cast<void>(plugin::LoadProfileOf(id));  // a first use: made new
            ASSERT_TRUE(Slot(id).profileLoaded);
            Slot(id).TotalScore = 10 * id;
            ASSERT_TRUE(plugin::SaveProfileOf(id));
        }
        data::ClearTracks();
        store::ScanTrackDirectory();
        ASSERT_EQ(data::TrackCount(), 2);
        server->log.clear();
        transcript.clear();
    }

    bool LoggedFailure() const {
        return std::any_of(server->log.begin(), server->log.end(), [](const std::string& line) {
            return line.find("Failed to") != std::string::npos;
        });
    }

    struct Outcome {
        Files before, after;
        int tracks = 0;  // in the catalogue after the operation
        std::string failedCall;
        bool loggedFailure = false;
    };

    // One run: a fresh start, the operation with the n-th call failing (0:
    // none), the writer drained, its failures taken and what it read applied
    // as at a tick.
    Outcome Run(const Operation& operation, bool writeBehind, int n, bool persistent) {
        Outcome outcome;
        FreshStart();
        if (operation.prepare) operation.prepare(*this);
        FaultInjectingFileSystem faults(platform::PlatformFiles());
        if (writeBehind) {
            platform::StartWriteBehindOver(faults);
        } else {
            platform::SetFileSystem(&faults);
        }
        outcome.before = FilesOnDisk();
        server->log.clear();
        faults.Arm(n, persistent);
        operation.run(*this);
        if (writeBehind) {
            platform::ActiveWriteBehind()->Drain();
            plugin::LogFailedWriteBehindSaves();
            store::ActiveStore().Tick();
        }
        outcome.failedCall = faults.FailedCall();
        faults.Arm(0);
        plugin::StopWriteBehindSaves();
        platform::SetFileSystem(nullptr);
        outcome.after = FilesOnDisk();
        outcome.tracks = data::TrackCount();
        outcome.loggedFailure = LoggedFailure();
        return outcome;
    }

    // What must hold after a run that met the fault.
    void Check(const Operation& operation, const Outcome& clean, const Outcome& faulted) {
        const std::string where = faulted.failedCall;
        // Each file reads back as it was or as the clean run left it (a
        // renamed file also under its new name with its old bytes).
        Files paths = faulted.before;
        paths.insert(clean.after.begin(), clean.after.end());
        const auto at = [](const Files& files, const std::string& path) {
            const auto found = files.find(path);
            return found == files.end() ? std::optional<std::string>() : found->second;
        };
        for (const auto& [path, unused] : paths) {
            const auto now = at(faulted.after, path);
            bool expected = now == at(faulted.before, path) || now == at(clean.after, path);
            const auto from = operation.moved.find(path);
            if (from != operation.moved.end()) {
                expected = expected || now == at(faulted.before, from->second);
            }
            EXPECT_TRUE(expected) << where << ": " << path << " holds "
                                  << now.value_or("<nothing>");
        }
        // Nothing on disk lost or doubled.
        for (const char* directory : {data::kTracksDirectory, data::kPlayersDirectory}) {
            EXPECT_EQ(CountIn(faulted.after, directory), CountIn(faulted.before, directory))
                << where << ": " << directory;
        }
        // A different outcome is never silent.
        if (faulted.after != clean.after || faulted.tracks != clean.tracks) {
            EXPECT_TRUE(faulted.loggedFailure) << where << ": no console line";
        }
        // The server goes on: a scan finds every track on disk, a save works.
        data::ClearTracks();
        store::ScanTrackDirectory();
        EXPECT_EQ(data::TrackCount(), CountIn(faulted.after, data::kTracksDirectory)) << where;
        EXPECT_TRUE(plugin::SaveProfileOf(2)) << where;
    }

    void Sweep(const Operation& operation) {
        for (const bool writeBehind : {false, true}) {
            SCOPED_TRACE(std::string(operation.name) + (writeBehind ? ", write-behind" : ""));
            const Outcome clean = Run(operation, writeBehind, 0, false);
            ASSERT_FALSE(clean.loggedFailure) << "the clean run failed";
            for (const bool persistent : {false, true}) {
                SCOPED_TRACE(persistent ? "every call from the n-th on fails" : "the n-th fails");
                for (int n = 1;; ++n) {
                    ASSERT_LT(n, 500) << "the operation never completes";
                    const Outcome faulted = Run(operation, writeBehind, n, persistent);
                    if (faulted.failedCall.empty()) break;  // completed without meeting it
                    Check(operation, clean, faulted);
                    if (HasFailure()) return;
                }
            }
        }
    }
};

void FinishWithRecord(FaultSweepTest& t) {
    race::Event& event = t.MakeEvent(data::FindTrack("Sprint"), 0, {1, 2});
    race::StartEvent(event);
    t.RunFor(5000);
    Racer(event, 1).checkpoint = 1;
    RaceTest::Drive(1, 12, 411, 900.0f);
    t.RunFor(4000);
}

TEST_F(FaultSweepTest, AFinishWithARecord) {
    Sweep({"finish",
           FinishWithRecord,
           [](FaultSweepTest&) { race::OnRaceCheckpoint(*race::EventOfPlayer(1), 1); },
           {}});
}

TEST_F(FaultSweepTest, AProfileSave) {
    Sweep({"profile save",
           nullptr,
           [](FaultSweepTest& t) {
               t.Slot(2).Description = "fast";
               t.Slot(2).TotalScore = 77;
               static_cast<void>(plugin::SaveProfileOf(2));
           },
           {}});
}

TEST_F(FaultSweepTest, TrackSavesWithAndWithoutARename) {
    const auto editSprint = [](const char* newName) {
        return [newName](FaultSweepTest& t) {
            t.EditTrack(1, "Sprint");
            t.Slot(1).workingTrack->checkpoints[0].size = 12;
            if (newName != nullptr) t.Respond(1, host::TrackRenameInput, 1, 0, newName);
        };
    };
    const auto save = [](FaultSweepTest& t) { t.Respond(1, host::TrackMenu, 1, 8); };
    Sweep({"track save", editSprint(nullptr), save, {}});
    Sweep({"rename", editSprint("Dash"), save, {{TrackPath("Dash"), TrackPath("Sprint")}}});
    Sweep({"case-only rename",
           editSprint("sprint"),
           save,
           {{TrackPath("sprint"), TrackPath("Sprint")}}});
}

TEST_F(FaultSweepTest, AReloadAndALoad) {
    Sweep({"reload", nullptr, [](FaultSweepTest&) { store::ReloadTracks(); }, {}});
    Sweep({"load",
           nullptr,
           [](FaultSweepTest&) {
               data::ClearTracks();
               static_cast<void>(plugin::LoadDataFiles());
           },
           {}});
}

// The fault the sweep is for: a rename whose background write fails keeps
// the track under its new name with its old content, and the game master
// who saved hears of it.
TEST_F(FaultSweepTest, ARenameWhoseWriteFailsKeepsTheTrackAndTellsTheBuilder) {
    FreshStart();
    const std::string before = FilesOnDisk().at(TrackPath("Sprint"));
    EditTrack(1, "Sprint");
    Slot(1).workingTrack->checkpoints[0].size = 12;
    Respond(1, host::TrackRenameInput, 1, 0, "Dash");
    FaultInjectingFileSystem faults(platform::PlatformFiles());
    faults.FailWritesOf(data::TrackFilePath("Dash"));
    platform::StartWriteBehindOver(faults);
    transcript.clear();
    Respond(1, host::TrackMenu, 1, 8);
    platform::ActiveWriteBehind()->Drain();
    plugin::PluginProcessTick();
    EXPECT_THAT(
        Calls("SendClientMessage"),
        ElementsAre("SendClientMessage 1 {00EEEE} [赛车] 赛道已保存.",
                    "SendClientMessage 1 {00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留."));
    // The reason the writer's thread met, on the server's console after the line.
    const std::string failed = "Failed to save \"" + data::TrackFilePath("Dash") + "\".";
    const auto line = std::find_if(server->log.begin(), server->log.end(),
                                   [&](const std::string& l) { return l.ends_with(failed); });
    ASSERT_NE(line, server->log.end());
    ASSERT_NE(line + 1, server->log.end());
    EXPECT_EQ(*(line + 1), "    > Kerbo: Reason: No space left on device.");
    plugin::StopWriteBehindSaves();
    const Files after = FilesOnDisk();
    EXPECT_EQ(after.count(TrackPath("Sprint")), 0u);
    ASSERT_EQ(after.count(TrackPath("Dash")), 1u);
    EXPECT_EQ(after.at(TrackPath("Dash")), before);
    // A second failure later tells nobody: the record went with the first.
    transcript.clear();
    plugin::PluginProcessTick();
    EXPECT_THAT(Calls("SendClientMessage"), IsEmpty());
}

}  // namespace
}  // namespace kerbo::testing
