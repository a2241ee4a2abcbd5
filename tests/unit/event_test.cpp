/*
 * Checks the life of a race event from creation through joining, racing and leaving to its
 * destruction, mainly by comparing the recorded server calls with exact lists. The fixture's
 * transcript collects those calls in order, so tests clear it once their setup is done and then
 * read it back through Calls. Simulated time moves only through RunFor, in milliseconds, which
 * lets a test stop inside the countdown, in the race or long after it. Text draw ids count up
 * across events, so tests that build several events and check fixed ids call FreshTextDraws first.
 */
#include "race/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/slot_reset.h"
#include "race/countdown.h"
#include "race/finish.h"
#include "race_fixture.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using EventTest = RaceTest;

// The calls expected for setting up one text draw, in the order they must come. The parameters are
// what differs between an event's three texts; alignment, background, outline, proportional and
// shadow are the same for all of them.
std::vector<std::string> TextDrawSetUp(int id, const std::string& create, const std::string& font,
                                       const std::string& size, const std::string& colour) {
    const std::string d = std::to_string(id);
    return {"TextDrawCreate " + create,
            "TextDrawAlignment " + d + " 2",
            "TextDrawBackgroundColor " + d + " 000000FF",
            "TextDrawFont " + d + " " + font,
            "TextDrawLetterSize " + d + " " + size,
            "TextDrawColor " + d + " " + colour,
            "TextDrawSetOutline " + d + " 0",
            "TextDrawSetProportional " + d + " 1",
            "TextDrawSetShadow " + d + " 1"};
}

// The event already in the list takes text draws 0 to 2, so the one under test gets 3, 4 and 5.
// That shows the ids come from the server and are kept per event.
TEST_F(EventTest, CreateListsTheEventLastAndSetsUpItsThreeTextDrawsInOrder) {
    const int track = AddTrack(MakeTrack("Foo"));
    race::Event& first = race::CreateEvent(4, track, 1);
    // Drops the calls of the first event, since the whole transcript is compared below.
    transcript.clear();
    race::Event& event = race::CreateEvent(1, track, 1);

    ASSERT_EQ(race::EventCount(), 2);
    EXPECT_EQ(race::EventAt(0), &first);
    EXPECT_EQ(race::EventAt(1), &event);
    // Creating an event ties the player's slot to it but does not make them a participant; that
    // takes the separate JoinEvent below.
    EXPECT_THAT(Ids(event), IsEmpty());
    EXPECT_EQ(race::EventOfPlayer(1), &event);
    EXPECT_EQ(PVar(1, "Kerbo_PlayerInEvent"), 1);
    EXPECT_EQ(event.timeText, 3);
    EXPECT_EQ(event.countdownText, 4);
    EXPECT_EQ(event.resultText, 5);

    std::vector<std::string> expected = {"SetPVarInt 1 Kerbo_PlayerInEvent 1"};
    for (const auto& part :
         {TextDrawSetUp(3, "555 100 ", "1", "0.6 2", "00FF00FF"),
          TextDrawSetUp(4, "325 120 5", "2", "0.55 3", "0000FFFF"),
          TextDrawSetUp(5, "325 190 Mission Complete", "3", "1 5", "00FF00FF")}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(Calls(""), expected);

    race::JoinEvent(event, 1);
    EXPECT_THAT(Ids(event), ElementsAre(1));
}

// The expected list is the complete transcript, so it also proves that the joiner gets no message
// about themselves. In the checkpoint call the first 0 is the type, then come checkpoint 0 at 0 0
// 0, the next one at 100 0 0 and the size 8.
TEST_F(EventTest, JoinCreatesTheObjectsSetsCheckpointZeroAndTellsTheOthersInJoinOrder) {
    const int track = AddTrack(
        MakeTrack("Foo", 3, {{1000, 1, 2, 3, 0, 0, 90, 300}, {1001, 4, 5, 6, 10, 20, 30, 150}}));
    race::Event& event = MakeEvent(track, 0, {1, 2});
    race::JoinEvent(event, 3);

    EXPECT_THAT(Ids(event), ElementsAre(1, 2, 3));
    EXPECT_EQ(race::EventOfPlayer(3), &event);
    // The ids the server gave player 3 (each player's objects count from 1).
    EXPECT_THAT(Slot(3).raceObjects, ElementsAre(1, 2));
    EXPECT_EQ(Calls(""), (std::vector<std::string>{
                             "SetPVarInt 3 Kerbo_PlayerInEvent 1",
                             "SetPVarInt 3 Kerbo_Antisuperboost 1",
                             "CreatePlayerObject 3 1000 1 2 3 0 0 90 300",
                             "CreatePlayerObject 3 1001 4 5 6 10 20 30 150",
                             "SetPlayerRaceCheckpoint 3 0 0 0 0 100 0 0 8",
                             "GetPlayerName 3",
                             "SendClientMessage 1 {00EEEE} [赛车] P3(3) 加入了比赛.",
                             "SendClientMessage 2 {00EEEE} [赛车] P3(3) 加入了比赛.",
                         }));
}

// Level -1 is an untimed event: it has no clock to show, so a late joiner sees the countdown text
// (id 1) without the time text (id 0). Joining by itself must play no sound.
TEST_F(EventTest, AJoinDuringTheCountdownShowsTheCountdownAndATimedEventsClock) {
    struct Case {
        int level;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, {"TextDrawShowForPlayer 2 0", "TextDrawShowForPlayer 2 1"}},
        {-1, {"TextDrawShowForPlayer 2 1"}},
    };
    const int track = AddTrack(MakeTrack("Foo"));
    for (const Case& c : cases) {
        // Starts the ids at 0 again, so that 0 and 1 name the same texts in both cases.
        FreshTextDraws();
        race::Event& event = MakeEvent(track, c.level, {1});
        race::StartEvent(event);
        // Two seconds in, the countdown is still going; the race starts at 5 s.
        RunFor(2000);
        transcript.clear();
        race::JoinEvent(event, 2);
        EXPECT_EQ(Calls("TextDrawShowForPlayer"), c.shown) << c.level;
        EXPECT_THAT(Calls("PlayerPlaySound"), IsEmpty());
        race::RemoveFromEvent(event, 1);
        race::RemoveFromEvent(event, 2);
        race::DestroyEvent(event);
    }
}

TEST_F(EventTest, RemoveUndoesTheJoinAndLeavesAnAbsentPlayersListAlone) {
    const int track = AddTrack(
        MakeTrack("Foo", 3, {{1000, 1, 2, 3, 0, 0, 0, 300}, {1001, 4, 5, 6, 0, 0, 0, 300}}));
    race::Event& event = MakeEvent(track, 0, {1, 2, 3});
    // Gives player 2 some progress, so that the lookup below shows it being discarded with the
    // participant.
    Racer(event, 2).checkpoint = 2;
    race::RemoveFromEvent(event, 2);

    EXPECT_THAT(Ids(event), ElementsAre(1, 3));
    EXPECT_THAT(Slot(2).raceObjects, IsEmpty());
    EXPECT_EQ(race::FindParticipant(event, 2), nullptr);  // their progress went with them
    EXPECT_EQ(race::EventOfPlayer(2), &event);            // the caller's step
    EXPECT_EQ(Calls(""), (std::vector<std::string>{
                             "TextDrawHideForPlayer 2 0",
                             "TextDrawHideForPlayer 2 1",
                             "SetPVarInt 2 Kerbo_Antisuperboost 0",
                             "DestroyPlayerObject 2 1",  // player 2's objects
                             "DestroyPlayerObject 2 2",
                             "DisablePlayerRaceCheckpoint 2",
                         }));

    // Player 2 is no longer a participant, though their slot still points to the event; a second
    // removal must not take somebody else out.
    race::RemoveFromEvent(event, 2);
    EXPECT_THAT(Ids(event), ElementsAre(1, 3));
}

// Both events have the same track and level, so nothing but the id tells them apart.
TEST_F(EventTest, DestroyingOneOfTwoLikeEventsKeepsTheOther) {
    const int track = AddTrack(MakeTrack("Foo"));
    race::Event& a = MakeEvent(track, 0, {1});
    race::Event& b = MakeEvent(track, 0, {2});
    // Copied before the destruction, so that the check need not use the reference b, which would
    // depend on where the list keeps its events.
    const platform::Guid bId = b.id;
    race::RemoveFromEvent(a, 1);
    race::DestroyEvent(a);

    ASSERT_EQ(race::EventCount(), 1);
    EXPECT_EQ(race::EventAt(0)->id, bId);
    EXPECT_EQ(race::FindEventById(bId), race::EventAt(0));
    // RemoveFromEvent leaves the slot's pointer set, so it is DestroyEvent that has to clear it.
    EXPECT_EQ(race::EventOfPlayer(1), nullptr);  // no slot keeps a freed event
    EXPECT_EQ(race::EventOfPlayer(2), race::EventAt(0));
}

// Unlike a bare RemoveFromEvent, a slot reset also clears the player's event pointer, and the
// reset of the last participant destroys the event with its three text draws.
TEST_F(EventTest, ASlotResetLeavesTheEventAndDestroysItWhenNobodyIsLeft) {
    const int track = AddTrack(MakeTrack("Foo"));
    MakeEvent(track, 0, {1, 2});
    plugin::ResetSlotOfPlayer(1);
    ASSERT_EQ(race::EventCount(), 1);
    EXPECT_THAT(Ids(*race::EventAt(0)), ElementsAre(2));
    EXPECT_EQ(race::EventOfPlayer(1), nullptr);

    plugin::ResetSlotOfPlayer(2);
    EXPECT_EQ(race::EventCount(), 0);
    EXPECT_EQ(race::EventOfPlayer(2), nullptr);
    EXPECT_EQ(
        Calls("TextDrawDestroy"),
        (std::vector<std::string>{"TextDrawDestroy 0", "TextDrawDestroy 1", "TextDrawDestroy 2"}));
}

// Every way an event can go, with the result text (id 2) destroyed once.
TEST_F(EventTest, TheResultTextIsDestroyedExactlyOnceWhateverTheEventsEnd) {
    struct Case {
        const char* name;
        int level;
        // A plain function pointer, so the lambdas capture nothing and get the fixture and event
        // passed in. The event may be destroyed once its last player is out, so no case uses the
        // reference after that.
        void (*run)(EventTest&, race::Event&);
    };
    // Players 1, 2, 3 race a two-checkpoint track; the event has started at
    // t = 5 s and everybody is waiting at checkpoint 1 (the finish).
    const Case cases[] = {
        {"all leave", 0,
         [](EventTest& t, race::Event&) {
             for (int p : {1, 2, 3}) plugin::ResetSlotOfPlayer(p);
             t.RunFor(10000);
         }},
        {"all finish", 0,
         [](EventTest& t, race::Event& e) {
             for (int p : {1, 2, 3}) {
                 race::OnRaceCheckpoint(e, p);
                 t.RunFor(1000);
             }
             t.RunFor(10000);
         }},
        {"one finishes, the others leave while its text shows", 0,
         [](EventTest& t, race::Event& e) {
             race::OnRaceCheckpoint(e, 1);
             // One second after the finish the result text is still showing, so the event goes
             // while that text is in use.
             t.RunFor(1000);
             plugin::ResetSlotOfPlayer(2);
             plugin::ResetSlotOfPlayer(3);
             t.RunFor(10000);
         }},
        {"one finishes, the others leave later", 0,
         [](EventTest& t, race::Event& e) {
             race::OnRaceCheckpoint(e, 1);
             // Four seconds is late enough for the result text's showing to be over before the
             // others leave.
             t.RunFor(4000);
             plugin::ResetSlotOfPlayer(2);
             plugin::ResetSlotOfPlayer(3);
             t.RunFor(10000);
         }},
        {"time runs out", 1, [](EventTest& t, race::Event&) { t.RunFor(70000); }},
        {"one finishes, the others run out of time", 1,
         [](EventTest& t, race::Event& e) {
             race::OnRaceCheckpoint(e, 1);
             t.RunFor(70000);
         }},
        {"untimed, all finish", -1,
         [](EventTest& t, race::Event& e) {
             for (int p : {1, 2, 3}) race::OnRaceCheckpoint(e, p);
             t.RunFor(10000);
         }},
    };
    const int track = AddTrack(MakeTrack("Foo", 2));
    for (const Case& c : cases) {
        FreshTextDraws();
        race::Event& event = MakeEvent(track, c.level, {1, 2, 3});
        race::StartEvent(event);
        RunFor(5000);
        // Checkpoint 1 is the last of the track's two, so the next OnRaceCheckpoint finishes the
        // race for that player.
        for (int p : {1, 2, 3}) Racer(event, p).checkpoint = 1;
        transcript.clear();
        c.run(*this, event);
        EXPECT_EQ(race::EventCount(), 0) << c.name;
        EXPECT_EQ(Calls("TextDrawDestroy 2").size(), 1u) << c.name;
        // A timer still armed here could fire for an event that is gone.
        EXPECT_EQ(host::Timers().Armed(), 0u) << c.name;
        // Clears what finished players keep in their slots, so that the next case starts from the
        // same state.
        for (int p : {1, 2, 3}) plugin::ResetSlotOfPlayer(p);
    }
}

TEST_F(EventTest, TheTimersOfADestroyedEventNeverFire) {
    const int track = AddTrack(MakeTrack("Foo"));
    // One moment in the countdown, one just after the start at 5 s, and one well into the race.
    for (std::int64_t destroyAt : {2000, 5500, 20000}) {
        race::Event& event = MakeEvent(track, 0, {1, 2});
        // Taken while the event exists; the tick at the end is made after its destruction, when
        // the reference can no longer be read.
        const platform::Guid id = event.id;
        race::StartEvent(event);
        RunFor(destroyAt);
        plugin::ResetSlotOfPlayer(1);
        plugin::ResetSlotOfPlayer(2);
        transcript.clear();
        RunFor(200000);
        // The tick carries an id rather than a pointer, so a late one finds no event and does
        // nothing.
        race::CountdownTick(id);  // a tick that was already on its way
        EXPECT_THAT(transcript, IsEmpty()) << destroyAt;
    }
}

TEST_F(EventTest, AnEventFollowsItsTrackByNameAndNeverRacesAnother) {
    AddTrack(MakeTrack("A"));
    const int b = AddTrack(MakeTrack("B", 4));
    race::Event& event = MakeEvent(b, 0, {1});
    // An event counts as running from its creation, before StartEvent is called.
    EXPECT_TRUE(race::AnyEventRunning());
    EXPECT_TRUE(race::AnyEventOnTrack("B"));
    EXPECT_FALSE(race::AnyEventOnTrack("A"));

    data::RemoveTrackAt(0);  // B moves up to position 0
    ASSERT_NE(race::EventTrack(event), nullptr);
    EXPECT_EQ(race::EventTrack(event)->name, "B");
    // B was added at position 1; the stored index has followed it down to 0.
    EXPECT_EQ(event.trackIndex, 0);

    // C takes the very position the event has stored, so an index check alone would accept it; the
    // name is what rules it out.
    data::ReplaceTrack(0, MakeTrack("C"));  // B is gone; C is not B
    EXPECT_EQ(race::EventTrack(event), nullptr);
    race::StartEvent(event);
    RunFor(5500);
    // The race runs on B's four checkpoints (C has three) to its finish;
    // nothing of it reaches C.
    for (int passed = 1; passed <= 3; ++passed) {
        // With C's three checkpoints the third pass would already be the finish. With B's four it
        // only brings the racer to checkpoint 3, and the fourth pass, after the loop, finishes.
        race::OnRaceCheckpoint(event, 1);
        EXPECT_EQ(Racer(event, 1).checkpoint, passed);
    }
    EXPECT_EQ(race::EventOfPlayer(1), &event);
    race::OnRaceCheckpoint(event, 1);
    EXPECT_EQ(race::EventOfPlayer(1), nullptr);
    EXPECT_FALSE(race::AnyEventRunning());
    // The finish still counts for the player, but no time may land in the top list of the track
    // now at B's old position.
    EXPECT_EQ(data::TrackAt(0)->topList[0].time, data::kEmptyTopTime);
    EXPECT_EQ(Slot(1).FinishedCount, 1);
    EXPECT_TRUE(Slot(1).EventInfo.empty());
    EXPECT_THAT(server->log,
                ElementsAre("    > Kerbo: The track \"B\" of a race under way is no longer "
                            "there, the race's results are not recorded."));
}

}  // namespace
}  // namespace kerbo::testing
