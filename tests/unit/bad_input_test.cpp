// Outside input the other tests do not reach: forged dialog responses for
// every identifier, from players who were never shown a dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data_files_fixture.h"
#include "fake_server.h"
#include "host/dialog_ids.h"
#include "race/event.h"

namespace kerbo::testing {
namespace {

using abi::cell;

class BadInputTest : public DataFilesTest {};

std::vector<int> EveryDialogId() {
    std::vector<int> ids = {0, -1, 1, 0x13FF, 0x1407, 0x17FF, 0x1814, 0x7FFFFFFF, -2147483647 - 1};
    for (int id = host::kFirstPlayerDialog; id <= host::kLastPlayerDialog; ++id) ids.push_back(id);
    for (int id = host::kFirstEditorDialog; id <= host::kLastEditorDialog; ++id) ids.push_back(id);
    return ids;
}

TEST_F(BadInputTest, ForgedDialogResponsesForEveryIdentifierChangeNoFile) {
    FakeServer server;
    const std::vector<std::string> texts = {
        "", std::string(1100, 'x'), "%s%n%d", "a\r\n[FileInfo]", "\xB0", "..\\..\\x", "1e39"};
    for (int dialogid : EveryDialogId()) {
        for (int response : {0, 1, -1, 2}) {
            for (int listitem : {-1, 0, 1, 25, 0x7FFFFFFF}) {
                for (const std::string& text : texts) {
                    const cell at = server.PushText(text);
                    const cell result = server.Callback("n_OnDialogResponse",
                                                        {7, dialogid, response, listitem, at});
                    server.script().releaseTo(at);
                    EXPECT_TRUE(result == 0 || result == 1) << dialogid;
                }
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty("scriptfiles/Kerbo/Players"));
    EXPECT_TRUE(std::filesystem::is_empty("scriptfiles/Kerbo/Tracks"));
    EXPECT_EQ(race::EventCount(), 0);
    EXPECT_FALSE(data::PlayerSlotTable[7].profileLoaded);
}

}  // namespace
}  // namespace kerbo::testing
