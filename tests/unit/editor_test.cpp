/*
 * Checks the track editor from its plain helpers up to whole editing sessions driven by dialog
 * responses. An edit passes through layers of copies in the player's slot: the catalogue's track
 * is copied to workingTrack, its objects, checkpoints or levels to a working list, and a single
 * object or checkpoint to an edit buffer. A save line hands one layer down to the next, and a
 * Cancel drops it. The fixture tests send responses in the order a builder would, then compare the
 * slot, the catalogue, the track files and the transcript of host calls. Clearing the transcript
 * before a step limits the comparison to the calls made after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "data/paths.h"
#include "data/track_catalogue.h"
#include "editor/build_mode.h"
#include "editor/object_editor.h"
#include "editor/previews.h"
#include "editor/track_names.h"
#include "editor/typed_numbers.h"
#include "editor/working_list.h"
#include "editor_fixture.h"
#include "host/dialog_ids.h"
#include "platform/file_name_limit.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "race_fixture.h"

namespace kerbo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A track keeps a count beside each list, and the two must agree after a copy back. The count is
// therefore taken from the list's real length.
TEST(EditorWorkingListTest, OpensAsACopyAndCopiesBackWithTheCountOfItsLength) {
    std::uint32_t count = 2;
    std::vector<data::Checkpoint> list = {{1, 0, 0, 8}, {2, 0, 0, 8}};
    auto working = editor::OpenWorkingList(count, list);
    EXPECT_EQ(working.count, 2u);
    // The value returned is the zero-based place of the new entry: two entries were there, so the
    // third gets 2.
    EXPECT_EQ(editor::AppendEntry(working, data::Checkpoint{3, 0, 0, 8}), 2);
    EXPECT_EQ(list.size(), 2u);  // a copy: the track is untouched until the save line
    editor::CopyBack(working, count, list);
    EXPECT_EQ(working.count, 3u);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].x, 3.0f);

    // A count that ran apart from its list is set to the list's length.
    working.count = 9;
    // Two entries remain after the removal, so the copy back must give 2, neither the 9 set above
    // nor 8.
    editor::RemoveEntry(working, 0);
    editor::CopyBack(working, count, list);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0].x, 2.0f);
}

// Places are zero-based and must lie inside the list. A place outside makes the call return false
// and leaves the list as it was.
TEST(EditorWorkingListTest, EntriesChangeOnlyWhereTheyAre) {
    std::vector<data::TrackObject> objects(4);
    // Models 10 to 13 mark the four entries, so that their order can be read after the removal.
    for (int i = 0; i < 4; ++i) objects[static_cast<std::size_t>(i)].modelId = 10 + i;
    auto working = editor::OpenWorkingList(4u, objects);
    // Deleting entry 2 of 4 moves the former 3 and 4 up.
    EXPECT_TRUE(editor::RemoveEntry(working, 1));
    ASSERT_EQ(working.elements.size(), 3u);
    EXPECT_EQ(working.elements[1].modelId, 12);
    EXPECT_EQ(working.elements[2].modelId, 13);
    data::TrackObject replacement;
    replacement.modelId = 99;
    // With three entries left, 3 is the first place past the end. The largest int would overflow
    // in a bounds check that adds one to it.
    for (int outside : {-1, 3, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(editor::RemoveEntry(working, outside)) << outside;
        EXPECT_FALSE(editor::ReplaceEntry(working, outside, replacement)) << outside;
    }
    EXPECT_EQ(working.elements.size(), 3u);
    // Place 2 is the last valid one, next to the refused 3.
    EXPECT_TRUE(editor::ReplaceEntry(working, 2, replacement));
    EXPECT_EQ(working.elements[2].modelId, 99);
}

// A text passes two gates: its characters must form a plain decimal number, with a minus only
// where allowed, and the value must fit the type asked for. Either failure gives an empty
// optional, never a clamped value.
TEST(TypedNumbersTest, NumbersMustPassTheCheckAndFitTheirField) {
    const std::string forty(40, '1');
    struct Case {
        std::string text;
        bool allowNegative;
        std::optional<float> asFloat;
        std::optional<std::int32_t> asInt;
    };
    // The int result drops the fraction toward zero, so -12.5 gives -12 and .5 gives 0. The range
    // is judged after that cut: 2147483647.9 still fits as an int, though the nearest float is
    // 2147483648. An exponent is refused even where its value would fit. Forty ones are about
    // 1.1e39, above the largest float of about 3.4e38, so both forms fail.
    const Case cases[] = {
        {"12", false, 12.0f, 12},
        {"-12.5", true, -12.5f, -12},
        {"-12.5", false, std::nullopt, std::nullopt},
        {".5", false, 0.5f, 0},
        {"7.", false, 7.0f, 7},
        {"1e3", true, std::nullopt, std::nullopt},
        {"", true, std::nullopt, std::nullopt},
        {"-", true, std::nullopt, std::nullopt},
        {"2147483647", false, 2147483647.0f, 2147483647},
        {"2147483648", false, 2147483648.0f, std::nullopt},
        {"-2147483648", true, -2147483648.0f, std::numeric_limits<std::int32_t>::min()},
        {"-2147483649", true, -2147483649.0f, std::nullopt},
        {"2147483647.9", false, 2147483648.0f, 2147483647},
        {forty, false, std::nullopt, std::nullopt},
        {"-" + forty, true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::TypedFloat(c.text, c.allowNegative), c.asFloat) << c.text;
        EXPECT_EQ(editor::TypedInt(c.text, c.allowNegative), c.asInt) << c.text;
    }
}

TEST(TrackNamesTest, NamesEveryFileSystemTakes) {
    // These come close to reserved device names without being one: the reserved numbers run from 1
    // to 9, and a longer word such as CONSOLE is free. The single dot passes too; with .ini added
    // it gives ..ini, an ordinary file name.
    for (const char* name : {"Sprint", "my.track", "lpt0", "com10", "CONSOLE", "auxiliary", "."}) {
        EXPECT_TRUE(editor::IsAcceptableTrackName(name)) << name;
    }
    // Separators, the colon and control characters are refused, as are Windows device names in any
    // case, even with an extension: NUL.txt still means the device. The literal with \x01 is split
    // because the b after it would otherwise be read as another hex digit.
    for (const char* name : {"", "a/b", "a\\b", "a:b", "a\tb",
                             "a\x01"
                             "b",
                             "a\x1f", "CON", "con", "Prn", "AUX", "nul", "NUL.txt", "com1", "COM9",
                             "lpt1", "LpT9.x"}) {
        EXPECT_FALSE(editor::IsAcceptableTrackName(name)) << name;
    }
}

// A save writes a temporary file whose name is longer than the track's own, so that longer name
// sets the limit for what a builder may type.
TEST(TrackNamesTest, TheLongestNameStillMakesATemporaryFileName) {
    // Whatever process number and counter a save's temporary file gets.
    const std::string longest(editor::LongestTrackNameBytes(), 'a');
    // The largest process number and counter have the most digits, which makes this the longest
    // temporary name possible for the track.
    const std::string temporary = platform::TemporaryFileName(
        platform::JoinPath(data::kTracksDirectory, longest + ".ini"),
        std::numeric_limits<unsigned long>::max(), std::numeric_limits<unsigned>::max());
    // Only the last path component counts against the limit; the directory in front of it does
    // not.
    EXPECT_LE(platform::FileNameOf(temporary).size(), platform::kMaxFileNameBytes);

    const std::string han = "\xD6\xD0";  // one two-byte GBK character
    // Whole two-byte characters are added while they fit, so the result is as long as the limit,
    // or one byte shorter if the limit is odd. One character more goes over it in both cases,
    // which shows that the limit counts bytes.
    std::string halfHan;
    while (halfHan.size() + han.size() <= editor::LongestTrackNameBytes()) halfHan += han;
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {longest, true}, {longest + "a", false}, {std::string(300, 'a'), false},
        {halfHan, true}, {halfHan + han, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::IsAcceptableTrackName(c.name), c.accepted) << c.name.size();
    }
}

// The second argument is the name of the track being edited, or empty for a new one. Only that one
// name is excused from the clash.
TEST_F(EditorTest, TrackNamesClashWithFilesOfAnyCase) {
    AddTrack(MakeTrack("Sprint"));
    // This file is written to the directory without adding a track to the catalogue, so the check
    // has to look at the files as well as at the known tracks.
    WriteFile("scriptfiles/Kerbo/Tracks/Loose.INI", "");
    EXPECT_TRUE(editor::IsTrackNameTaken("Sprint", ""));
    EXPECT_TRUE(editor::IsTrackNameTaken("sPRINT", ""));
    EXPECT_TRUE(editor::IsTrackNameTaken("loose", ""));
    EXPECT_FALSE(editor::IsTrackNameTaken("Sprint2", ""));
    // The edited track's own file is no clash, in any case.
    EXPECT_FALSE(editor::IsTrackNameTaken("Sprint", "Sprint"));
    EXPECT_FALSE(editor::IsTrackNameTaken("SPRINT", "Sprint"));
    EXPECT_TRUE(editor::IsTrackNameTaken("Loose", "Sprint"));
}

// The ids in raceObjects run parallel to the object list being shown: the id at a place is the
// preview of the entry at that place. Each step here would break the pairing if one side changed
// without the other.
TEST_F(EditorTest, PreviewsFollowAddDeleteReplaceAndCancel) {
    AddTrack(MakeTrack("Foo", 3, Objects({100, 200, 300})));
    EditTrack(1, "Foo");
    // Taken by value, so that these ids can still be compared after the slot's own list has
    // changed.
    const std::vector<int> first = Slot(1).raceObjects;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_THAT(PreviewModels(), ElementsAre(100, 200, 300));

    Respond(1, host::TrackMenu, 1, 5);
    Respond(1, host::ObjectList, 1, 2);
    // The builder has to be moved before the add, because the new object takes its position from
    // the player at that moment.
    hostsim::MovePlayer(1, {1, 2, 3});
    Respond(1, host::CatalogueAddList, 1, 1);  // 13592 at the builder's place
    ASSERT_EQ(Slot(1).raceObjects.size(), 4u);
    const int added = Slot(1).raceObjects[3];
    ASSERT_EQ(Slot(1).workingObjects->elements.size(), 4u);
    EXPECT_EQ(Slot(1).workingObjects->elements[3].modelId, 13592);
    EXPECT_EQ(Slot(1).workingObjects->elements[3].x, 1.0f);
    EXPECT_EQ(Slot(1).workingObjects->elements[3].drawDistance, 300.0f);
    // Adding goes straight into the in-game edit of the new preview, without a further menu
    // choice.
    EXPECT_THAT(Calls("EditPlayerObject"),
                ElementsAre("EditPlayerObject 1 " + std::to_string(added)));
    editor::OnObjectEditResult(1, {true, 1, 5, 6, 7, 0, 0, 90});
    Respond(1, host::ObjectMenu, 1, 11);
    EXPECT_EQ(Slot(1).workingObjects->elements[3].x, 5.0f);

    // Deleting object 1 of 4: its preview goes, the others move up.
    transcript.clear();
    Respond(1, host::ObjectList, 1, 3);
    Respond(1, host::ObjectMenu, 1, 10);
    EXPECT_THAT(Calls("DestroyPlayerObject"),
                ElementsAre("DestroyPlayerObject 1 " + std::to_string(first[0])));
    EXPECT_THAT(Slot(1).raceObjects, ElementsAre(first[1], first[2], added));
    EXPECT_EQ(Slot(1).workingObjects->elements[0].modelId, 200);

    // Replacing a model rebuilds the preview in place; the list changes
    // only with the object's save line.
    transcript.clear();
    Respond(1, host::ObjectList, 1, 3);
    Respond(1, host::ObjectMenu, 1, 1);
    Respond(1, host::CatalogueReplaceList, 1, 9);
    EXPECT_THAT(Calls("DestroyPlayerObject"),
                ElementsAre("DestroyPlayerObject 1 " + std::to_string(first[1])));
    EXPECT_THAT(PreviewModels(), ElementsAre(1225));
    ASSERT_EQ(Slot(1).raceObjects.size(), 3u);
    // The id is read back from the slot because the host chooses it when the object is created.
    // The places after it must keep their ids, as only one preview was rebuilt.
    const int rebuilt = Slot(1).raceObjects[0];
    EXPECT_THAT(Slot(1).raceObjects, ElementsAre(rebuilt, first[2], added));
    EXPECT_EQ(Slot(1).workingObjects->elements[0].modelId, 200);
    // Cancel on the object menu drops the buffer with model 1225, so the list entry stays at 200.
    Respond(1, host::ObjectMenu, 0, 0);
    EXPECT_EQ(Slot(1).workingObjects->elements[0].modelId, 200);

    // Cancel on the list: the previews show the working track again.
    transcript.clear();
    // The working list goes with its delete and its add. The working track never received them, so
    // the previews are made again from its 100, 200 and 300.
    Respond(1, host::ObjectList, 0, 0);
    EXPECT_FALSE(Slot(1).workingObjects);
    EXPECT_THAT(Calls("DestroyPlayerObject"),
                ElementsAre("DestroyPlayerObject 1 " + std::to_string(rebuilt),
                            "DestroyPlayerObject 1 " + std::to_string(first[2]),
                            "DestroyPlayerObject 1 " + std::to_string(added)));
    EXPECT_THAT(PreviewModels(), ElementsAre(100, 200, 300));
    EXPECT_EQ(Slot(1).raceObjects.size(), 3u);
    EXPECT_EQ(Slot(1).workingTrack->objects.size(), 3u);

    // Cancel on the track menu removes them all.
    transcript.clear();
    Respond(1, host::TrackMenu, 0, 0);
    EXPECT_EQ(Calls("DestroyPlayerObject").size(), 3u);
    EXPECT_THAT(Slot(1).raceObjects, IsEmpty());
    EXPECT_TRUE(Slot(1).buildMode);
}

TEST_F(EditorTest, SavingTheObjectListKeepsPreviewsInStep) {
    AddTrack(MakeTrack("Foo", 3, Objects({100})));
    EditTrack(1, "Foo");
    Respond(1, host::TrackMenu, 1, 5);
    Respond(1, host::ObjectList, 1, 2);
    Respond(1, host::CatalogueAddList, 1, 2);
    // Response 0 cancels the in-game edit, and the next line cancels the object menu. The object
    // still stays, because the add put it in the working list at once; only a Cancel of the list
    // itself would drop it.
    editor::OnObjectEditResult(1, {true, 0, 0, 0, 0, 0, 0, 0});
    Respond(1, host::ObjectMenu, 0, 0);
    Respond(1, host::ObjectList, 1, 1);
    EXPECT_EQ(Slot(1).workingTrack->objectCount, 2u);
    EXPECT_EQ(Slot(1).workingTrack->objects[1].modelId, 1598);
    EXPECT_EQ(Slot(1).raceObjects.size(), 2u);
}

// The server can send an edit result at any time, so each is checked against the slot before it is
// used. One that does not belong to a running edit returns 1 and causes no host call.
TEST_F(EditorTest, EditResultsThatBelongToNoEditChangeNothing) {
    AddTrack(MakeTrack("Foo", 3, Objects({100})));
    EditTrack(1, "Foo");
    Respond(1, host::TrackMenu, 1, 5);
    Respond(1, host::ObjectList, 1, 3);
    transcript.clear();
    // No in-game edit started yet; a global object; a player not in build mode.
    EXPECT_EQ(editor::OnObjectEditResult(1, {true, 1, 5, 5, 5, 0, 0, 0}), 1);
    Respond(1, host::ObjectMenu, 1, 9);
    transcript.clear();
    EXPECT_EQ(editor::OnObjectEditResult(1, {false, 1, 5, 5, 5, 0, 0, 0}), 1);
    EXPECT_EQ(editor::OnObjectEditResult(2, {true, 1, 5, 5, 5, 0, 0, 0}), 1);
    // Response 2 is an update while the builder still drags the object. It must neither change the
    // buffer nor end the edit.
    EXPECT_EQ(editor::OnObjectEditResult(1, {true, 2, 5, 5, 5, 0, 0, 0}), 1);  // still editing
    EXPECT_THAT(transcript, IsEmpty());
    EXPECT_EQ(Slot(1).editedObject->x, 0.0f);

    // Values that are not all finite end the edit as a Cancel.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad rotation value spoils the whole result, although the position in it is good: nothing
    // is stored, and the preview goes back to the buffer's position of 0 0 0.
    EXPECT_EQ(editor::OnObjectEditResult(1, {true, 1, 5, 5, 5, 0, nan, 0}), 1);
    EXPECT_THAT(Messages(), ElementsAre("SendClientMessage 1 {00EEEE} [赛车] 已取消编辑."));
    EXPECT_THAT(
        Calls("SetPlayerObjectPos"),
        ElementsAre("SetPlayerObjectPos 1 " + std::to_string(Slot(1).raceObjects[0]) + " 0 0 0"));
    EXPECT_EQ(Slot(1).editedObject->x, 0.0f);
    EXPECT_FALSE(Slot(1).visualEdit);
}

// A pending position or in-game edit writes into an edit buffer, so the wait must not outlive the
// buffer. A late answer would otherwise have nothing to write to.
TEST_F(EditorTest, FreeingAnEditBufferEndsItsWait) {
    CreateTrack(1, "New");
    Respond(1, host::TrackMenu, 1, 4);
    Respond(1, host::CheckpointList, 1, 2);
    EXPECT_TRUE(editor::IsAwaitingPosition(1));
    // A forged Cancel of the menu frees the buffer: the wait goes with it.
    Respond(1, host::CheckpointMenu, 0, 0);
    EXPECT_FALSE(editor::IsAwaitingPosition(1));
    transcript.clear();
    editor::ConfirmPosition(1);
    EXPECT_THAT(transcript, IsEmpty());
    // Leaving the checkpoint list while a position is awaited ends it too.
    Respond(1, host::CheckpointList, 1, 2);
    Respond(1, host::CheckpointList, 0, 0);
    EXPECT_FALSE(editor::IsAwaitingPosition(1));
    EXPECT_FALSE(Slot(1).editedCheckpoint);

    Respond(1, host::TrackMenu, 1, 5);
    Respond(1, host::ObjectList, 1, 2);
    Respond(1, host::CatalogueAddList, 1, 1);
    ASSERT_TRUE(Slot(1).visualEdit);
    Respond(1, host::ObjectMenu, 1, 10);  // deleted during the in-game edit
    EXPECT_FALSE(Slot(1).visualEdit);
    transcript.clear();
    // This result arrives after its object was deleted, and with the flag cleared it is dropped
    // without a host call.
    editor::OnObjectEditResult(1, {true, 1, 5, 5, 5, 0, 0, 0});
    EXPECT_THAT(transcript, IsEmpty());
}

// A client can answer a dialog that is not open. With only the working track present, a response
// that needs a list or a buffer has to be ignored, and so do the two opening dialogs, as a track
// is already being edited.
TEST_F(EditorTest, ResponsesWithoutTheirWorkingCopyAreDropped) {
    CreateTrack(1, "New");
    transcript.clear();
    for (int dialog : {host::CheckpointList, host::CheckpointMenu, host::CheckpointValueInput,
                       host::ObjectList, host::ObjectMenu, host::ObjectValueInput,
                       host::CatalogueAddList, host::CatalogueReplaceList, host::ModelIdInput,
                       host::LevelInfoList, host::LevelEntryInput, host::FailedScoreFixInput,
                       host::BuildStart, host::TrackNameInput}) {
        // The text is a well-formed number, so bad input cannot be the reason that the response is
        // dropped. Both buttons are tried, because Cancel also touches the working copies.
        Respond(1, dialog, 1, 3, "5");
        Respond(1, dialog, 0, 0, "5");
    }
    EXPECT_THAT(transcript, IsEmpty());
    EXPECT_TRUE(Slot(1).workingTrack);
    EXPECT_TRUE(Slot(1).buildMode);
}

TEST_F(EditorTest, ResetEditorFreesEveryWorkingCopy) {
    AddTrack(MakeTrack("Foo", 3, Objects({100, 200})));
    EditTrack(1, "Foo");
    Respond(1, host::TrackMenu, 1, 4);
    Respond(1, host::CheckpointList, 1, 3);
    // The remaining copies and flags are set by hand, so that all of them are present at once when
    // the reset runs.
    Slot(1).workingObjects.emplace();
    Slot(1).editedObject.emplace();
    Slot(1).workingLevels.emplace();
    Slot(1).visualEdit = true;
    Slot(1).awaitingPosition = true;
    editor::ResetEditor(1);
    const data::PlayerSlot& s = Slot(1);
    EXPECT_FALSE(s.workingTrack || s.workingLevels || s.workingCheckpoints || s.editedCheckpoint ||
                 s.workingObjects || s.editedObject || s.editBase);
    EXPECT_FALSE(s.visualEdit || s.awaitingPosition);
    // Opening an existing track had set this to 1, the line chosen in the first dialog.
    EXPECT_EQ(s.editorMode, 0);
    EXPECT_THAT(s.raceObjects, IsEmpty());
    EXPECT_TRUE(s.buildMode);  // left to the callers
}

TEST_F(EditorTest, ATrackDescriptionKeepsItsFirst80BytesAndWholeCharacters) {
    const std::string han = "\xD6\xD0";  // one two-byte GBK character
    struct Case {
        std::string typed;
        std::string kept;
    };
    // A two-byte character after 79 letters would end at byte 81, so it is dropped whole and 79
    // bytes remain. After 78 letters it ends exactly at 80 and stays, while the b after it goes.
    const Case cases[] = {
        {std::string(100, 'a'), std::string(80, 'a')},
        {std::string(79, 'a') + han, std::string(79, 'a')},  // never half a character
        {std::string(78, 'a') + han + "b", std::string(78, 'a') + han},
        {" two  words ", " two  words "},  // spaces remain
        {"", data::kNoneText},
    };
    AddTrack(MakeTrack("Foo"));
    EditTrack(1, "Foo");
    for (const Case& c : cases) {
        Respond(1, host::TrackDescriptionInput, 1, 0, c.typed.c_str());
        EXPECT_EQ(Slot(1).workingTrack->Description, c.kept) << c.typed;
    }
}

// Each shown dialog is recorded as player, id, style, text and buttons. Style 0 is a message box,
// 1 an input and 2 a list.
TEST_F(EditorTest, TrackMenuLinesOpenTheirDialogsWithTheirButtons) {
    struct Case {
        int line;
        std::string shownStart;  // id and style
        std::string buttons;
    };
    const Case cases[] = {
        {2, "ShowPlayerDialog 1 6148 1 ", " 确定 取消"},
        {3, "ShowPlayerDialog 1 6147 1 ", " 确定 取消"},
        {7, "ShowPlayerDialog 1 6161 0 ", " 是 否"},
    };
    AddTrack(MakeTrack("Foo"));
    EditTrack(1, "Foo");
    for (const Case& c : cases) {
        Respond(1, host::TrackMenu, 1, c.line);
        const std::string shown = LastDialog();
        // Searching backwards from place 0 can match only at the start, so this is a test for the
        // prefix.
        EXPECT_EQ(shown.rfind(c.shownStart, 0), 0u) << c.line << ": " << shown;
        EXPECT_TRUE(shown.ends_with(c.buttons)) << c.line << ": " << shown;
        Respond(1, host::TrackRenameInput, 0, 0);  // back to the menu
    }
    EXPECT_EQ(LastDialog().rfind("ShowPlayerDialog 1 6146 2 ", 0), 0u);
}

// A race may add plays and records to the catalogue's track while a builder works on an older
// copy. The save must merge them in and not overwrite them with the copy's values.
TEST_F(EditorTest, SavingKeepsWhatEventsRecordedMeanwhile) {
    const int position = AddTrack(MakeTrack("Foo"));
    EditTrack(1, "Foo");
    Respond(1, host::TrackDescriptionInput, 1, 0, "new words");
    // A reference into the catalogue: the writes below reach the stored track and not the
    // builder's copy, which was made before them.
    data::Track& live = *data::TrackAt(position);
    live.PlayCount = 7;
    live.topList[0] = {"Bob", 12.5f, 411, 900.0f, 1};
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_FALSE(Slot(1).buildMode);
    const data::Track& saved = *data::TrackAt(position);
    EXPECT_EQ(saved.Description, "new words");
    EXPECT_EQ(saved.PlayCount, 7);
    EXPECT_EQ(saved.topList[0].name, "Bob");

    // Unless this edit cleared the top list.
    EditTrack(1, "Foo");
    Respond(1, host::TrackMenu, 1, 7);
    Respond(1, host::ClearRankingsConfirm, 1, 0);
    // This record arrives after the clearing but before the save. The clearing still wins for the
    // whole list, while the play count is kept as usual.
    data::TrackAt(position)->topList[1] = {"Carol", 13.0f, 411, 900.0f, 1};
    data::TrackAt(position)->PlayCount = 8;
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_EQ(data::TrackAt(position)->topList[0].name, "NULL");
    EXPECT_EQ(data::TrackAt(position)->topList[1].name, "NULL");
    EXPECT_EQ(data::TrackAt(position)->PlayCount, 8);
}

// Both builders start from the same state of the track. The first save changes it, so the second
// would silently undo the first builder's work; it is refused and the second builder keeps the
// working copy.
TEST_F(EditorTest, ASaveAfterAnotherSaveOfTheTrackIsRefused) {
    const int position = AddTrack(MakeTrack("Foo"));
    EditTrack(1, "Foo");
    EditTrack(2, "Foo");
    Respond(2, host::TrackDescriptionInput, 1, 0, "by two");
    Respond(2, host::TrackMenu, 1, 8);
    transcript.clear();
    Respond(1, host::TrackDescriptionInput, 1, 0, "by one");
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_THAT(Messages(), ElementsAre("SendClientMessage 1 {00EEEE} [赛车] "
                                        "该赛道在您编辑期间已被其他人修改或重命名, 无法保存!"));
    EXPECT_EQ(data::TrackAt(position)->Description, "by two");
    EXPECT_TRUE(Slot(1).buildMode);
    ASSERT_TRUE(Slot(1).workingTrack);
    EXPECT_EQ(Slot(1).workingTrack->Description, "by one");

    // Renamed by another builder: refused as well.
    EditTrack(3, "Foo");
    editor::ResetEditor(1);
    // ResetEditor leaves build mode set, so it is cleared by hand for the player to start again
    // from outside it.
    Slot(1).buildMode = false;
    EditTrack(1, "Foo");
    Respond(3, host::TrackRenameInput, 1, 0, "Bar");
    Respond(3, host::TrackMenu, 1, 8);
    transcript.clear();
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_EQ(Messages().size(), 1u);
    // The refused save must not bring the old name back as a second track.
    EXPECT_EQ(data::FindTrack("Foo"), -1);
    EXPECT_TRUE(Slot(1).workingTrack);
}

TEST_F(EditorTest, ARenameKeepsThePositionAndRemovesTheOldFile) {
    AddTrack(MakeTrack("A"));
    AddTrack(MakeTrack("Foo"));
    AddTrack(MakeTrack("B"));
    EditTrack(1, "Foo");
    // The space is removed from the typed name, so the track is saved as Bar.
    Respond(1, host::TrackRenameInput, 1, 0, "B ar");
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_EQ(data::TrackAt(1)->name, "Bar");
    EXPECT_EQ(data::TrackCount(), 3);
    EXPECT_FALSE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/Foo.ini"));
    EXPECT_TRUE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/Bar.ini"));

    // A rename in case only.
    EditTrack(1, "Bar");
    // On a file system without case, the old and the new name are the same file. Removing the old
    // one after writing the new one would then delete the track itself.
    Respond(1, host::TrackRenameInput, 1, 0, "BAR");
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_EQ(data::TrackAt(1)->name, "BAR");
    // By the names listed: on a file system without case, Bar.ini exists as BAR.ini.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("scriptfiles/Kerbo/Tracks"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "Bar.ini"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "BAR.ini"), 1);
}

// Covers both kinds of save, a new track by player 1 and a rename by player 2. A failure must
// leave the catalogue unchanged, since the files no longer back it.
TEST_F(EditorTest, AFailedSaveTellsTheBuilderAndKeepsTheWorkingCopy) {
    const int position = AddTrack(MakeTrack("Foo"));
    CreateTrack(1, "New");
    Slot(1).workingTrack->checkpoints = {{0, 0, 0, 8}, {1, 0, 0, 8}};
    Slot(1).workingTrack->checkpointCount = 2;
    EditTrack(2, "Foo");
    Respond(2, host::TrackRenameInput, 1, 0, "Other");
    // Without the directory no file can be written, so both saves fail after their input was
    // accepted.
    std::filesystem::remove_all("scriptfiles/Kerbo/Tracks");
    transcript.clear();
    Respond(1, host::TrackMenu, 1, 8);
    Respond(2, host::TrackMenu, 1, 8);
    EXPECT_THAT(
        Messages(),
        ElementsAre("SendClientMessage 1 {00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留.",
                    "SendClientMessage 2 {00EEEE} [赛车] 赛道保存失败, 您编辑的内容仍然保留."));
    EXPECT_EQ(data::TrackCount(), 1);
    EXPECT_EQ(data::TrackAt(position)->name, "Foo");
    EXPECT_TRUE(Slot(1).buildMode && Slot(1).workingTrack && Slot(2).workingTrack);
    EXPECT_EQ(Slot(2).workingTrack->name, "Other");
    // The builder is returned to the track menu and can try the save again.
    EXPECT_EQ(LastDialog().rfind("ShowPlayerDialog 2 6146 2", 0), 0u) << LastDialog();
}

TEST_F(EditorTest, LevelDialogsStayWithinTheWorkingList) {
    // Two levels counted, three named: a saved track has two level pairs.
    data::settings.trackLevelCount = 2;
    data::Track track = MakeTrack("Foo");
    track.levelInfo.levels.resize(2);
    const int position = AddTrack(track);
    hostsim::PlayerSlot(1).pvars["Kerbo_PlayerPrivilege"] = 1;
    EditTrack(1, "Foo");
    Respond(1, host::TrackMenu, 1, 6);
    EXPECT_EQ(LastDialog(),
              "ShowPlayerDialog 1 6158 2 {FFFFFF}保存赛道等级信息\n编辑未完成分数修正\n"
              "{00EEEE}L0{FFFFFF}: 时限:100.000s, 得分:100\n"
              "{00EEEE}L1{FFFFFF}: 时限:60.000s, 得分:50\n 确定 取消");
    transcript.clear();
    Respond(1, host::LevelInfoList, 1, 4);  // a third level the list does not have
    EXPECT_EQ(Slot(1).levelIndex, 0);
    EXPECT_EQ(LastDialog().rfind("ShowPlayerDialog 1 6158 2", 0), 0u);

    // A reload raises the count while the list is open: still two lines; the
    // save gives the file a third level, so that it reads back.
    data::settings.trackLevelCount = 3;
    Respond(1, host::LevelInfoList, 1, 3);
    Respond(1, host::LevelEntryInput, 1, 0, "30,5");
    Respond(1, host::LevelInfoList, 1, 0);
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_FALSE(Slot(1).buildMode);
    ASSERT_EQ(data::TrackAt(position)->name, "Foo");
    const auto& levels = data::TrackAt(position)->levelInfo.levels;
    // The list went back with two levels, and the save filled it up to the three now counted; the
    // added one has score 0.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[1].score, 5);
    EXPECT_EQ(levels[2].score, 0);
}

// Only the size has this lower bound; coordinates may be zero or negative. A refused size gets the
// same message as malformed text, and its input is opened again.
TEST_F(EditorTest, ACheckpointSizeMustBeAboveZero) {
    struct Case {
        data::CheckpointField field;
        const char* typed;
        bool accepted;
    };
    using data::CheckpointField;
    // -0 is a well-formed number equal to zero, so a check for a minus sign or for a value below
    // zero alone would not settle it.
    const Case cases[] = {
        {CheckpointField::Size, "0", false},    {CheckpointField::Size, "-5", false},
        {CheckpointField::Size, "-0", false},   {CheckpointField::Size, "0.000", false},
        {CheckpointField::Size, "0.001", true}, {CheckpointField::Size, "12", true},
        {CheckpointField::X, "0", true},        {CheckpointField::Z, "-5", true},
    };
    CreateTrack(1, "New");
    Respond(1, host::TrackMenu, 1, 4);
    Respond(1, host::CheckpointList, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The buffer is set afresh for each case, so that an accepted size does not carry over and
        // the refused cases can expect the 8.
        Slot(1).editedCheckpoint = data::Checkpoint{1, 2, 3, 8};
        // The menu has one line before the fields, so the values of CheckpointField must follow
        // the order of the menu's lines.
        Respond(1, host::CheckpointMenu, 1, 1 + static_cast<int>(c.field));
        transcript.clear();
        Respond(1, host::CheckpointValueInput, 1, 0, c.typed);
        if (c.accepted) {
            EXPECT_THAT(Messages(), IsEmpty());
            EXPECT_EQ(LastDialog().rfind("ShowPlayerDialog 1 6150 2 ", 0), 0u);
        } else {
            EXPECT_THAT(Messages(), ElementsAre("SendClientMessage 1 {00EEEE} [赛车] "
                                                "您输入的数据格式不正确! 只能为浮点数."));
            EXPECT_EQ(LastDialog().rfind("ShowPlayerDialog 1 6151 1 ", 0), 0u);
            EXPECT_EQ(Slot(1).editedCheckpoint->size, 8.0f);
        }
    }
}

TEST_F(EditorTest, OnlyTheTwoLinesOfTheChoiceLeadToTheNameInput) {
    for (const int line :
         {2, -1, 3, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0, 1}) {
        SCOPED_TRACE(line);
        // The editor mode is shared by the rounds, so it goes back to 0 first; the refused lines
        // must leave it there.
        editor::ResetEditor(1);
        editor::EnterBuildMode(1);
        transcript.clear();
        Respond(1, host::BuildStart, 1, line);
        if (line == 0 || line == 1) {
            EXPECT_EQ(LastDialog(), "ShowPlayerDialog 1 6145 1 请输入赛道名: 确定 取消");
            EXPECT_EQ(Slot(1).editorMode, line);
        } else {
            EXPECT_EQ(LastDialog(),
                      "ShowPlayerDialog 1 6144 2 创建一个新赛道\n编辑现有赛道 确定 取消");
            EXPECT_EQ(Slot(1).editorMode, 0);
        }
        EXPECT_TRUE(Slot(1).buildMode);
    }
}

// The length is checked when the name is typed, both for a new track and for a rename, so that a
// builder does not learn of it only at the save.
TEST_F(EditorTest, ANameTooLongForItsFileIsRefusedWhenTyped) {
    AddTrack(MakeTrack("Foo"));
    const std::string longest(editor::LongestTrackNameBytes(), 'n');
    const std::string invalid =
        "SendClientMessage 1 {00EEEE} [赛车] 您输入的赛道名不合法! 请遵守文件名命名约束.";
    struct Case {
        bool create;  // else a rename of Foo
        std::string typed;
        bool accepted;
    };
    // The split at byte 100 needs a limit of at least 100 bytes, or substr throws. That name is
    // one byte over the limit as typed and fits once the space is gone. The last case has to be an
    // accepted rename, because the save after the loop uses the working track it leaves.
    const Case cases[] = {
        {true, std::string(300, 'n'), false},
        {true, longest + "n", false},
        {true, longest.substr(0, 100) + " " + longest.substr(100), true},  // spaces go first
        {false, std::string(300, 'n'), false},
        {false, longest + "n", false},
        {false, longest, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.create ? "create " : "rename ") + std::to_string(c.typed.size()));
        editor::ResetEditor(1);
        Slot(1).buildMode = false;
        transcript.clear();
        editor::EnterBuildMode(1);
        Respond(1, host::BuildStart, 1, c.create ? 0 : 1);
        Respond(1, host::TrackNameInput, 1, 0, c.create ? c.typed.c_str() : "Foo");
        if (!c.create) Respond(1, host::TrackRenameInput, 1, 0, c.typed.c_str());
        // A refused new name leaves no working track at all, whereas a refused rename leaves the
        // one opened as Foo.
        ASSERT_EQ(Slot(1).workingTrack.has_value(), c.accepted || !c.create);
        if (c.accepted) {
            EXPECT_THAT(Messages(), IsEmpty());
            EXPECT_EQ(Slot(1).workingTrack->name, longest);
        } else {
            EXPECT_THAT(Messages(), ElementsAre(invalid));
            if (!c.create) {
                EXPECT_EQ(Slot(1).workingTrack->name, "Foo");
            }
        }
    }
    // The longest name saves.
    Slot(1).workingTrack->checkpoints = {{0, 0, 0, 8}, {1, 0, 0, 8}};
    Slot(1).workingTrack->checkpointCount = 2;
    Respond(1, host::TrackMenu, 1, 8);
    EXPECT_FALSE(Slot(1).buildMode);
    // The saved track is the renamed Foo, the only one in the catalogue, so it keeps place 0.
    EXPECT_EQ(data::FindTrack(longest), 0);
    EXPECT_TRUE(std::filesystem::exists("scriptfiles/Kerbo/Tracks/" + longest + ".ini"));
}

TEST_F(EditorTest, NewTracksGetTheCountedLevels) {
    // The setting has to be in place before the track is created, as the level list gets its
    // length at that moment.
    data::settings.trackLevelCount = 2;
    CreateTrack(1, "New");
    EXPECT_EQ(Slot(1).workingTrack->levelInfo.levels.size(), 2u);
    EXPECT_EQ(Slot(1).workingTrack->Designer, "P1");
    EXPECT_EQ(Slot(1).workingTrack->Description, "无");
    EXPECT_EQ(Slot(1).workingTrack->version, 2);
}

}  // namespace
}  // namespace kerbo::testing
