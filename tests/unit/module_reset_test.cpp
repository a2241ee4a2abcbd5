// The module reset against every module-wide object a test can reach: each
// is dirtied, shown dirty, dirtied again, and fresh after one reset.
#include "plugin/module_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_views.h"
#include "commands/upper_actions.h"
#include "crash/dump_limits.h"
#include "data/track_file.h"
#include "editor/save_outcome.h"
#include "fault_injecting_file_system.h"
#include "host/invoker.h"
#include "host/maintenance.h"
#include "platform/file_system.h"
#include "platform/write_behind_file_system.h"
#include "race_fixture.h"

namespace kerbo::testing {
namespace {

using ModuleResetTest = RaceTest;

struct ModuleObject {
    const char* name;  // as module_reset.cpp names it
    std::function<void()> dirty;
    std::function<bool()> fresh;
};

constexpr int kPlayer = 1;
const char* const kSavedTrackPath = "scriptfiles/Kerbo/Tracks/Awaited.ini";

// Whether the next write of the track reads its file: the first call a write
// makes is the identity check of a kept text, else the read of the file.
bool WriteReadsTheFile(const data::Track& track) {
    platform::FileSystem& previous = platform::Files();
    FaultInjectingFileSystem injector(previous);
    platform::SetFileSystem(&injector);
    injector.Arm(1);
    (void)data::WriteTrackFile(track);
    platform::SetFileSystem(&previous);
    return injector.FailedCall().rfind("Identify ", 0) != 0;
}

// Whether the native is looked up again once an interface script is there.
bool LooksUpAgain(abi::Amx* interfaceScript) {
    abi::Amx* const previous = host::InterfaceScript;
    host::InterfaceScript = interfaceScript;
    const bool found = host::ResolveNative(host::NativeId::EditPlayerObject) != nullptr;
    host::InterfaceScript = previous;
    return found;
}

// Remembers, with no interface script, that the native is not there.
void LookUpWithoutScript() {
    abi::Amx* const previous = host::InterfaceScript;
    host::InterfaceScript = nullptr;
    (void)host::ResolveNative(host::NativeId::EditPlayerObject);
    host::InterfaceScript = previous;
}

bool NoSaveAwaited() {
    platform::WriteBehindFileSystem layer(platform::PlatformFiles());
    return editor::SettledTrackSaves(layer).empty();
}

// Without the write-behind layer, whose stop would forget the awaited saves
// itself (the next test has the layer).
TEST_F(ModuleResetTest, EveryObjectItCanReachIsFreshAfterOneReset) {
    const data::Track kept = MakeTrack("Kept");
    const int track = AddTrack(MakeTrack("Raced"));
    abi::Amx* const script = server->amx();
    int racer = kPlayer;  // each dirtying races another player
    std::vector<ModuleObject> objects = {
        {"race::EventList, race::playerEvents", [&] { MakeEvent(track, 1, {racer++}); },
         [] { return race::EventCount() == 0 && race::EventOfPlayer(kPlayer) == nullptr; }},
        {"host::Timers()::queue", [] { host::Timers().Create(1000, [] {}); },
         [] { return host::Timers().Armed() == 0; }},
        {"data::PlayerSlotTable", [&] { Slot(7).buildMode = true; },
         [&] { return !Slot(7).buildMode; }},
        {"editor::awaited", [] { editor::AwaitTrackSaveOutcome(kPlayer, kSavedTrackPath); },
         &NoSaveAwaited},
        {"data::catalogue", [] { data::AppendTrack(MakeTrack("Listed")); },
         [] { return data::TrackCount() == 0; }},
        {"data::settings",
         [] {
             data::settings.version = 3;
             data::settings.dumpBudgetMegabytes = 5;
         },
         [] {
             const data::Settings fresh;
             return data::settings.version == fresh.version &&
                    data::settings.trackLevelCount == fresh.trackLevelCount &&
                    data::settings.trackLevelNames.empty() &&
                    data::settings.playerLevelThresholds.empty() &&
                    data::settings.dumpBudgetMegabytes == fresh.dumpBudgetMegabytes;
         }},
        {"crash::budgetBytes", [] { crash::SetDumpBudgetMegabytes(5); },
         [] { return crash::DumpBudgetBytes() == crash::DumpBudgetBytesFor(0); }},
        {"host::maintenanceMode", [] { host::maintenanceMode = true; },
         [] { return !host::maintenanceMode; }},
        {"host::InterfaceScript", [&] { host::InterfaceScript = script; },
         [] { return host::InterfaceScript == nullptr; }},
        {"host::cache", &LookUpWithoutScript, [&] { return LooksUpAgain(script); }},
        {"commands::upper",
         [] {
             commands::UpperActions awaiting;
             awaiting.isAwaitingPosition = [](int) { return true; };
             commands::SetUpperActions(awaiting);
         },
         [] { return !commands::IsAwaitingPosition(kPlayer); }},
    };

    // A file system that cannot tell one version of a file from the next
    // (Windows') has no written document kept.
    platform::FileIdentity identity;
    if (platform::Files().Identify(data::TrackFilePath("Raced"), identity) ==
        platform::FileStatus::kOk) {
        objects.push_back({"data::writtenTracks", [&] { ASSERT_TRUE(data::WriteTrackFile(kept)); },
                           [&] { return WriteReadsTheFile(kept); }});
    }

    for (const ModuleObject& object : objects) {
        object.dirty();
        EXPECT_FALSE(object.fresh()) << object.name << ": the test does not dirty it";
    }
    for (const ModuleObject& object : objects) object.dirty();
    plugin::ResetModuleState();
    for (const ModuleObject& object : objects) {
        EXPECT_TRUE(object.fresh()) << object.name;
    }
}

TEST_F(ModuleResetTest, StopsTheWriteBehindLayerAfterItsSavesAreWritten) {
    platform::StartWriteBehindOver(platform::PlatformFiles());
    ASSERT_TRUE(data::WriteTrackFile(MakeTrack("Pending")));
    plugin::ResetModuleState();
    EXPECT_EQ(platform::ActiveWriteBehind(), nullptr);
    EXPECT_TRUE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/Pending.ini"));
}

}  // namespace
}  // namespace kerbo::testing
