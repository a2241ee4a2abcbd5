// The typed-name rule against the interpreter itself: kerbo-track's warning
// must say exactly which tracks "/r track NAME" and "/r start NAME LEVEL"
// cannot reach.
#include "commands/typed_track_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/race_command.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "fake_server.h"
#include "host/dialog_ids.h"
#include "race/event.h"

namespace kerbo::testing {
namespace {

// Runs typed commands as player 1, connected and logged in on a fake server whose recorded calls
// show what the command did.
class TypedTrackNameTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(1);
        server_ = std::make_unique<FakeServer>(std::vector<std::string>{}, 0);
        FakeServer::Connect(1, "P1");
        hostsim::PlayerSlot(1).pvars["Kerbo_PlayerLogged"] = 1;
    }
    void TearDown() override {
        // The server goes before the base fixture clears up, the reverse of the order in SetUp.
        server_.reset();
        DataFilesTest::TearDown();
    }

    // Tracks alike in all but the name, with two checkpoints and a level 0 to start, so a command
    // that fails does so because of the name.
    static data::Track TrackNamed(const std::string& name) {
        data::Track track;
        track.version = 2;
        track.name = name;
        track.checkpointCount = 2;
        track.checkpoints = {{0, 0, 0, 8}, {100, 0, 0, 8}};
        track.levelInfo.levels = {{100, 60.0f}};
        track.levelInfo.timedLevels = {{60.0f, 0}};
        return track;
    }

    // Whether the typed text opened the track's details.
    bool ShowsTrackView(const std::string& text) {
        // Calls left from an earlier command could hold a track dialog and give a false yes.
        server_->calls.clear();
        // The command counts as handled, with 1, whether or not the track was found, so the result
        // cannot tell the two apart; the dialog does.
        EXPECT_EQ(commands::RaceCommand(1, text.c_str()), 1) << text;
        for (const RecordedCall& call : server_->calls) {
            // The second argument is the dialog's id. The size is tested first so that a shorter
            // call is not read past its end.
            if (call.name == "ShowPlayerDialog" && call.args.size() > 1 &&
                call.args[1] == host::TrackView) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<FakeServer> server_;
};

TEST_F(TypedTrackNameTest, AgreesWithWhatTheInterpreterReaches) {
    const std::string names[] = {"Desert",   "Dash 2", " Lead", "Trail ",   "a  b",
                                 "\xCE\xDE", "x|y",    "",      "tab\tname"};
    for (const std::string& name : names) {
        // With one track in the catalogue, a name cut at a blank cannot reach another track by
        // chance.
        data::ClearTracks();
        data::AppendTrack(TrackNamed(name));
        const bool reachable = commands::TypedCommandsCanName(name);
        EXPECT_EQ(ShowsTrackView("/r track " + name), reachable) << '"' << name << '"';
        // Without a level, "start" opens the details just as "track" does; with level 0, below, it
        // creates an event.
        EXPECT_EQ(ShowsTrackView("/r start " + name), reachable) << '"' << name << '"';
        commands::RaceCommand(1, ("/r start " + name + " 0").c_str());
        const bool created = race::EventOfPlayer(1) != nullptr;
        EXPECT_EQ(created, reachable) << '"' << name << '"';
        // Player 1 must be out of the event again, or EventOfPlayer would still find it for the
        // next name.
        if (created) commands::RaceCommand(1, "/r leave");
    }
    // The loop proves only that both sides agree. These two fix the answers themselves, so a rule
    // and an interpreter that both refused every name would not pass.
    EXPECT_TRUE(commands::TypedCommandsCanName("Desert"));
    EXPECT_FALSE(commands::TypedCommandsCanName("Dash 2"));
}

}  // namespace
}  // namespace kerbo::testing
