#include "dialogs/track_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/race_command.h"
#include "dialog_fixture.h"
#include "host/dialog_ids.h"

namespace kerbo::testing {
namespace {

class TrackBrowserTest : public DialogTest {
public:
    void AddTracks(int count) {
        for (int i = 0; i < count; ++i) {
            data::Track track = MakeTrack("T" + std::to_string(i));
            track.Designer = "D" + std::to_string(i);
            track.PlayCount = i;
            data::AppendTrack(track);
        }
    }
    // The title line of the page last shown.
    std::string Title() const {
        const std::string call = Calls("ShowPlayerDialog").back();
        const std::size_t at = call.find("请选择");
        return call.substr(at, call.find('\n', at) - at);
    }
    static std::vector<std::string> LinesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
            lines.push_back(text.substr(from, at - from));
        }
        lines.push_back(text.substr(from));
        return lines;
    }
};

TEST_F(TrackBrowserTest, APageHasTwelveLinesAndBlankLinesPastTheEnd) {
    AddTracks(10);
    Slot(1).browserOffset = 9;
    const std::vector<std::string> page = LinesOf(dialogs::BuildTrackBrowserPage(1));
    ASSERT_EQ(page.size(), 12u);
    EXPECT_EQ(page[0], "请选择赛道(第 2 / 2 页)：");
    EXPECT_EQ(page[1], "{00EE00}上一页");
    EXPECT_EQ(page[2],
              "{FFFFFF}1.{00EEEE}T9{FFFFFF}, 设计者: {00EEEE}D9{FFFFFF}, 比赛次数: {00EEEE}9");
    for (int line = 3; line <= 10; ++line) EXPECT_EQ(page[line], " ") << line;
    EXPECT_EQ(page[11], "{00EE00}下一页");
    // Only the track lines name a track.
    EXPECT_EQ(dialogs::ComposeTrackBrowserPage(9).tracks, std::vector<std::string>{"T9"});
}

struct PagingCase {
    int tracks;
    int offsetBefore;
    int listitem;
    int offsetAfter;
    const char* title;  // of the page shown after the response
};

TEST_F(TrackBrowserTest, PagingMovesOnlyWithinTheCatalogue) {
    const PagingCase cases[] = {
        {9, 0, 11, 0, "请选择赛道(第 1 / 1 页)："},   // next on the only page
        {9, 0, 1, 0, "请选择赛道(第 1 / 1 页)："},    // previous on the first page
        {10, 0, 11, 9, "请选择赛道(第 2 / 2 页)："},  // next
        {10, 9, 11, 9, "请选择赛道(第 2 / 2 页)："},  // next on the last page
        {10, 9, 1, 0, "请选择赛道(第 1 / 2 页)："},   // previous
        {10, 0, 0, 0, "请选择赛道(第 1 / 2 页)："},   // the title
        {10, 9, 5, 9, "请选择赛道(第 2 / 2 页)："},   // a blank line
        {10, 0, -1, 0, "请选择赛道(第 1 / 2 页)："},  // forged: no track at -3
        {10, 0, 12, 0, "请选择赛道(第 1 / 2 页)："},  // forged: past the page
        {0, 0, 11, 0, "请选择赛道(第 1 / 0 页)："},   // an emptied catalogue
        {0, 0, 2, 0, "请选择赛道(第 1 / 0 页)："},
        // The catalogue shrank under page 2: blank lines, previous still works.
        {5, 9, 2, 9, "请选择赛道(第 2 / 1 页)："},
        {5, 9, 11, 9, "请选择赛道(第 2 / 1 页)："},
        {5, 9, 1, 0, "请选择赛道(第 1 / 1 页)："},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.tracks) + " tracks, offset " +
                     std::to_string(c.offsetBefore) + ", line " + std::to_string(c.listitem));
        TearDown();
        SetUp();
        AddTracks(c.tracks);
        Slot(1).browserOffset = c.offsetBefore;
        EXPECT_EQ(Respond(1, host::TrackBrowser, 1, c.listitem), 1);
        EXPECT_EQ(Slot(1).browserOffset, c.offsetAfter);
        EXPECT_EQ(LastDialog(), host::TrackBrowser);
        EXPECT_EQ(Title(), c.title);
    }
}

TEST_F(TrackBrowserTest, ATrackLineOpensTheDetailsOfItsEntry) {
    AddTracks(14);
    ASSERT_EQ(commands::RaceCommand(1, "/r track"), 1);
    EXPECT_EQ(Title(), "请选择赛道(第 1 / 2 页)：");
    EXPECT_EQ(Respond(1, host::TrackBrowser, 1, 11), 1);
    EXPECT_EQ(Respond(1, host::TrackBrowser, 1, 6), 1);  // 9 + 6 - 2
    EXPECT_EQ(LastDialog(), host::TrackView);
    EXPECT_EQ(Slot(1).viewedTrack, "T13");
    // The track command starts at the first page again; the second button
    // keeps the page.
    ASSERT_EQ(commands::RaceCommand(1, "/r t"), 1);
    EXPECT_EQ(Slot(1).browserOffset, 0);
    transcript.clear();
    EXPECT_EQ(Respond(1, host::TrackBrowser, 0, 11), 1);
    EXPECT_EQ(Slot(1).browserOffset, 0);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(TrackBrowserTest, ALineAnsweredAfterTheCatalogueChangedOpensTheTrackItShowed) {
    struct Case {
        const char* change;
        void (*apply)();
        int listitem;
        const char* opened;  // nullptr: the page again
    };
    const auto rename = [] { data::TrackAt(0)->name = "Zash"; };
    // A rename and a reload: the renamed track is last, the others moved up.
    const auto renameAndReload = [] {
        data::Track renamed = *data::TrackAt(0);
        renamed.name = "Zash";
        data::RemoveTrackAt(0);
        data::AppendTrack(renamed);
    };
    const auto remove = [] { data::RemoveTrackAt(0); };
    const Case cases[] = {
        {"none", [] {}, 2, "Dash"},
        {"none", [] {}, 3, "Loop1"},
        {"rename", rename, 2, nullptr},
        {"rename", rename, 3, "Loop1"},
        {"rename and reload", renameAndReload, 2, nullptr},  // not Loop1, now first
        {"rename and reload", renameAndReload, 3, "Loop1"},
        {"rename and reload", renameAndReload, 4, "Loop2"},
        {"removed", remove, 2, nullptr},
        {"removed", remove, 4, "Loop2"},
        {"emptied", [] { data::ClearTracks(); }, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + ", line " + std::to_string(c.listitem));
        TearDown();
        SetUp();
        for (const char* name : {"Dash", "Loop1", "Loop2"}) data::AppendTrack(MakeTrack(name));
        ASSERT_EQ(commands::RaceCommand(1, "/r track"), 1);
        c.apply();
        transcript.clear();
        EXPECT_EQ(Respond(1, host::TrackBrowser, 1, c.listitem), 1);
        if (c.opened == nullptr) {
            EXPECT_EQ(LastDialog(), host::TrackBrowser);
            EXPECT_EQ(Slot(1).viewedTrack, "");
        } else {
            EXPECT_EQ(LastDialog(), host::TrackView);
            EXPECT_EQ(Slot(1).viewedTrack, c.opened);
        }
    }
}

TEST_F(TrackBrowserTest, ALineNeverShownOpensNothing) {
    AddTracks(3);
    // Forged: no page was shown, so line 2 stands for no track.
    EXPECT_EQ(Respond(1, host::TrackBrowser, 1, 2), 1);
    EXPECT_EQ(LastDialog(), host::TrackBrowser);
    EXPECT_EQ(Slot(1).viewedTrack, "");
    // The page shown again is now what the lines stand for.
    EXPECT_EQ(Slot(1).shownTracks, (std::vector<std::string>{"T0", "T1", "T2"}));
    EXPECT_EQ(Respond(1, host::TrackBrowser, 1, 2), 1);
    EXPECT_EQ(Slot(1).viewedTrack, "T0");
}

}  // namespace
}  // namespace kerbo::testing
