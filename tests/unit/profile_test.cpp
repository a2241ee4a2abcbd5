/*
 * Tests how a player's profile moves between an ini file under scriptfiles/Kerbo/Players and that
 * player's entry in the global slot table. Most tests write the file's text, load it through the
 * active store, change the slot, save it, and then compare the file and the lines collected in
 * log. A save goes through after the slot's profile has been loaded or newly created, so the order
 * is load first, then save. Later tests reach profiles through the plugin's entry points, with a
 * fake server answering the natives, and check what a slot reset clears.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "data_files_fixture.h"
#include "fake_server.h"
#include "host/amx_calls.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "plugin/store_wiring.h"
#include "reason_line.h"
#include "store/store.h"
#include "support/memory_file_system.h"

namespace kerbo::testing {
namespace {

using Lines = std::vector<std::string>;

// The active store's calls for a player of a known name, as the wiring
// makes them with the name the server gives.
bool LoadProfileNamed(int playerid, std::string_view name) {
    // False stands for a first use as well as for a refused name or a failed read. The tests tell
    // these cases apart by the log and by what is on disk.
    return store::ActiveStore().LoadProfile(playerid, name);
}
bool SaveProfileNamed(int playerid, std::string_view name) {
    // A player without a slot counts as a failed save; the pointer is tested before the store is
    // handed a reference to the slot.
    const data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    return slot != nullptr && store::SaveProfile(playerid, name, *slot);
}
using abi::cell;

// The expected log line for refused names spells this id out as "player 7", so the two have to
// change together.
constexpr int kPlayer = 7;
// In the platform's form: the in-memory file system matches paths exactly.
const std::string kFile = "scriptfiles" KERBO_PATH_SEPARATOR "Kerbo" KERBO_PATH_SEPARATOR
                          "Players" KERBO_PATH_SEPARATOR "Ann.ini";

// Fixture whose tests share one slot, kPlayer, and mostly one file, kFile. The slot table is
// global and outlives a test, so the slot is reset on the way in and blanked on the way out.
class ProfileTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        // The levels are set before the reset because the reset sizes both counter lists from
        // them: with 3 levels each list starts as 0,0,0.
        UseLevels(3);
        data::ResetPlayerSlot(kPlayer);
    }
    void TearDown() override {
        // A plain assignment rather than ResetPlayerSlot, which also calls natives, such as
        // DestroyPlayerObject for each race object in the slot.
        data::PlayerSlotTable[kPlayer] = data::PlayerSlot{};
        DataFilesTest::TearDown();
    }
    data::PlayerSlot& slot() { return data::PlayerSlotTable[kPlayer]; }
    // Loads Ann's profile from `text` into a freshly reset slot.
    bool Load(const std::string& text) {
        // Resetting the slot and clearing the log just before the load means that nothing from an
        // earlier Load in the same test can pass for a result of this one.
        WriteFile(kFile, text);
        data::ResetPlayerSlot(kPlayer);
        log.clear();
        return LoadProfileNamed(kPlayer, "Ann");
    }
    static std::string CountLine(const char* key, int practical) {
        // Builds the warning for a counter list with fewer fields than there are levels; practical
        // is the number found in the file. The 3 is part of the text, so the helper fits tests
        // that load under UseLevels(3). The leading line break belongs to the logged line.
        return std::string("\n    > Kerbo: The practical ") + key + " count(" +
               std::to_string(practical) +
               ") in \"scriptfiles/Kerbo/Players/Ann.ini\" is smaller than the specific count(3) "
               "in settings, which is abnormal, the file will be covered when saved.";
    }
};

// The first load finds no file, writes one and returns false; the second finds that file and
// returns true. Nothing is logged, because a first use is no error.
TEST_F(ProfileTest, AFirstUseCreatesTheFileFromTheResetSlot) {
    EXPECT_FALSE(LoadProfileNamed(kPlayer, "Ann"));
    // Compared byte for byte: lines end in CR LF, three levels give three zeros in each list, and
    // an empty list of best times produces no [EventInfo] section at all.
    EXPECT_EQ(ReadFile(kFile),
              "[FileInfo]\r\nVersion=2\r\n[PlayerInfo]\r\nDescription=\xCE\xDE\r\nTotalScore=0\r\n"
              "RankedScore=0\r\nPlayCount=0\r\nFinishedCount=0\r\nTopRanks=0\r\n"
              "TrackTotalRanks=0,0,0\r\nTrackRankedRanks=0,0,0\r\n");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(LoadProfileNamed(kPlayer, "Ann"));
}

TEST_F(ProfileTest, ReadsEveryFieldAndLogsWhatTheNextSaveRepairs) {
    // The version is above the 2 that a save writes, one counter list is too short and the other
    // too long. In Data, "junk" has no time and the piece between the two bars is empty, so both
    // are dropped, while "b,1.25,extra" keeps its first two fields.
    ASSERT_TRUE(Load(
        "[FileInfo]\nVersion=3\n[PlayerInfo]\nDescription=fast\nTotalScore=10\nRankedScore=-4\n"
        "PlayCount=3\nFinishedCount=2\nTopRanks=1\nTrackTotalRanks=5,3\n"
        "TrackRankedRanks=1,2,3,4\n[EventInfo]\nData=a,95.5|junk||b,1.25,extra|\n"));
    // Only the version and the short list are logged. Four counters for three levels are accepted
    // without a line.
    EXPECT_EQ(log, (Lines{"    > Kerbo: The version of \"scriptfiles/Kerbo/Players/Ann.ini\" is "
                          "beyond the plugin version, the file will be covered when saved.",
                          CountLine("TrackTotalRanks", 2)}));
    EXPECT_EQ(slot().version, 3);
    EXPECT_EQ(slot().Description, "fast");
    EXPECT_EQ(slot().TotalScore, 10);
    EXPECT_EQ(slot().RankedScore, -4);
    EXPECT_EQ(slot().PlayCount, 3);
    EXPECT_EQ(slot().FinishedCount, 2);
    EXPECT_EQ(slot().TopRanks, 1);
    // The short list is filled with zeros up to the number of levels, so 5,3 becomes 5,3,0.
    EXPECT_EQ(slot().TrackTotalRanks, (std::vector<int>{5, 3, 0}));
    EXPECT_EQ(slot().TrackRankedRanks, (std::vector<int>{1, 2, 3, 4}));  // the extra is kept
    ASSERT_EQ(slot().EventInfo.size(), 2u);
    EXPECT_EQ(slot().EventInfo[0].track, "a");
    EXPECT_FLOAT_EQ(slot().EventInfo[0].bestTime, 95.5f);
    EXPECT_EQ(slot().EventInfo[1].track, "b");

    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    const std::string saved = ReadFile(kFile);
    // The save writes the repaired values: version 3 goes back to 2, the filled-up list is stored
    // with its third counter, and times get three decimals, so 95.5 becomes 95.500. The searched
    // lines end in a bare LF, which shows that the file's own line ends are kept.
    for (const char* line : {"Version=2\n", "TrackTotalRanks=5,3,0\n", "TrackRankedRanks=1,2,3,4\n",
                             "Data=a,95.500|b,1.250\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    }
}

TEST_F(ProfileTest, AMissingCounterKeyReadsAsOneEmptyField) {
    // A missing key counts as one field. With one level that is enough and nothing is logged; with
    // three levels both lists fall short and each gives a warning with the count 1.
    const struct {
        int levels;
        Lines lines;
    } cases[] = {{1, {}}, {3, {CountLine("TrackTotalRanks", 1), CountLine("TrackRankedRanks", 1)}}};
    for (const auto& c : cases) {
        UseLevels(c.levels);
        ASSERT_TRUE(Load("[PlayerInfo]\nTotalScore=1\n"));
        EXPECT_EQ(log, c.lines);
        EXPECT_EQ(slot().TrackTotalRanks, std::vector<int>(c.levels, 0));
        EXPECT_EQ(slot().Description, data::kNoneText);
        // The version comes from the file and does not stay at the reset slot's 2, so a file
        // without one reads as 0, and no line is logged for it.
        EXPECT_EQ(slot().version, 0);
    }
}

TEST_F(ProfileTest, SavingKeepsWhatItDoesNotWrite) {
    // The save changes the existing file instead of writing it anew, so a key it does not know,
    // such as Clan, survives.
    ASSERT_TRUE(
        Load("[PlayerInfo]\nTrackTotalRanks=1,2,3\nTrackRankedRanks=0,0,0\nClan=x\n"
             "[EventInfo]\nData=old,1.000\n"));
    slot().EventInfo.clear();  // an empty list leaves the file's entries alone
    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    const std::string saved = ReadFile(kFile);
    EXPECT_NE(saved.find("Clan=x\n"), std::string::npos);
    EXPECT_NE(saved.find("Data=old,1.000\n"), std::string::npos);
}

TEST_F(ProfileTest, CounterListsAreNeverIndexedPastTheirSize) {
    // The lists keep the size they had when loaded, 3, while the number of levels changes under
    // them. A save writes as many counters as the larger of the two: with 5 levels 4,5,6 goes out
    // as 4,5,6,0,0.
    ASSERT_TRUE(Load("[PlayerInfo]\nTrackTotalRanks=4,5,6\nTrackRankedRanks=1,1,1\n"));
    UseLevels(5);  // a settings reload added levels
    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_NE(ReadFile(kFile).find("TrackTotalRanks=4,5,6,0,0\n"), std::string::npos);
    // The previous save added zeros to its output and not to the slot, whose list still has 3
    // counters. With 2 levels those 3 are written, and the two zeros vanish from the file.
    UseLevels(2);  // and took them away: the counters of the lost levels stay
    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_NE(ReadFile(kFile).find("TrackTotalRanks=4,5,6\n"), std::string::npos);
}

TEST_F(ProfileTest, EntriesWhoseTrackNameHoldsASeparatorAreNotStored) {
    EXPECT_FALSE(LoadProfileNamed(kPlayer, "Ann"));  // a first use
    // A comma separates a track from its time and a bar separates entries, so "a,b" or "d|e" could
    // not be read back as one name. The save leaves those two out and still succeeds with the
    // entry for c.
    slot().EventInfo = {{"a,b", 10.0f}, {"c", 2.5f}, {"d|e", 1.0f}};
    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_NE(ReadFile(kFile).find("Data=c,2.500\r\n"), std::string::npos);
}

TEST_F(ProfileTest, NamesThatAreNoPlainFileNameNeverReachTheFileSystem) {
    // These are the empty name, the two directory names, both path separators and control
    // characters. The load logs one line for each and returns false, and a save under the same
    // name fails as well.
    for (const char* name : {"", ".", "..", "../Settings", "a/b", "a\\b", "a\nb", "a\x1f"}) {
        log.clear();
        EXPECT_FALSE(LoadProfileNamed(kPlayer, name)) << name;
        EXPECT_EQ(log, (Lines{"    > Kerbo: The name of player 7 can't be a file name, the "
                              "profile won't be loaded or saved."}))
            << name;
        EXPECT_FALSE(SaveProfileNamed(kPlayer, name));
    }
    // "../Settings" would have ended up one level higher as Settings.ini, so that place is checked
    // along with the Players directory.
    EXPECT_TRUE(std::filesystem::is_empty("scriptfiles/Kerbo/Players"));
    EXPECT_FALSE(std::filesystem::exists("scriptfiles/Kerbo/Settings.ini"));
    // Dots alone do not rule a name out: "a.b" and "..." pass where "." and ".." fail. Brackets
    // and bytes above 7F are accepted too.
    for (const char* name : {"Ann", "a.b", "...", "[KR]Bob", "\xC8\xFC"}) {
        EXPECT_TRUE(data::IsPlainFileName(name)) << name;
    }
}

// 錦 (E5 5C), 誠 (D5 5C) and 乗 (81 5C) end in the byte of '\\'; a name
// holding them is a plain file name, and its career is kept.
TEST_F(ProfileTest, NamesWithGbkCharactersWhoseTrailByteIsABackslashKeepTheirProfile) {
    for (const std::string name :
         {"\xE5\x5C", "\xD5\x5C", "\x81\x5C", "[KR]\xE5\x5C\xD5\x5C\x81\x5C"}) {
        const std::string file = "scriptfiles/Kerbo/Players/" + name + ".ini";
        data::ResetPlayerSlot(kPlayer);
        log.clear();
        EXPECT_FALSE(LoadProfileNamed(kPlayer, name)) << name;  // a first use
        EXPECT_TRUE(log.empty()) << name;
        slot().TotalScore = 900;
        EXPECT_TRUE(SaveProfileNamed(kPlayer, name)) << name;
        // This reset drops the 900 from the slot, so the value seen after the next load can only
        // have come from the file.
        data::ResetPlayerSlot(kPlayer);
        EXPECT_TRUE(LoadProfileNamed(kPlayer, name)) << name;
        EXPECT_EQ(slot().TotalScore, 900) << name;
        EXPECT_TRUE(platform::FileExists(file)) << name;  // a GBK name, as the plugin opens it
    }
    // A lead byte never hides an ASCII separator that cannot be a trail byte.
    for (const char* name : {"\xE5/x", "\xE5\x5C\\", "\xE5\x1F"}) {
        // In E5 5C 5C the first 5C completes the character and the second is a real separator. 2F
        // and 1F lie below 40, where GBK trail bytes begin, so a lead byte in front does not
        // absorb them.
        EXPECT_FALSE(data::IsPlainFileName(name)) << name;
    }
}

TEST_F(ProfileTest, AFailedSaveSaysSoWithThePath) {
    // The load runs on the real disk so that the slot may be saved; the in-memory file system with
    // the same text takes over for the save alone.
    ASSERT_TRUE(Load("[PlayerInfo]\nTotalScore=5\n"));
    test_support::MemoryFileSystem files;
    files.AddFile(kFile, "[PlayerInfo]\nTotalScore=5\n");
    files.FailWrites(kFile);  // a full disk
    platform::SetFileSystem(&files);
    log.clear();
    const bool saved = SaveProfileNamed(kPlayer, "Ann");
    // The real file system is put back before the checks, because files is a local object and the
    // global pointer must not outlive it.
    platform::SetFileSystem(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(log, (Lines{"    > Kerbo: Failed to save \"scriptfiles/Kerbo/Players/Ann.ini\".",
                          ReasonText("No space left on device")}));
    // A failed save leaves the old contents whole, neither emptied nor half written.
    EXPECT_EQ(*files.Contents(kFile), "[PlayerInfo]\nTotalScore=5\n");
}

TEST_F(ProfileTest, AProfileThatWasNeverLoadedIsNeverSaved) {
    const std::string career = "[PlayerInfo]\r\nTotalScore=900\r\nPlayCount=9\r\n";
    WriteFile(kFile, career);
    // A reset slot holds no loaded profile, so the save is refused without a log line. Otherwise
    // the 100 set below would replace the stored 900.
    data::ResetPlayerSlot(kPlayer);  // a blank slot, as after a module reload
    slot().TotalScore = 100;
    EXPECT_FALSE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_EQ(ReadFile(kFile), career);
    EXPECT_TRUE(log.empty());
}

// Unreadable: no read permission (injected; the tests run as root), and a
// directory in place of the file on the real disk.
TEST_F(ProfileTest, AProfileThatCannotBeReadIsLoggedAndNeverSavedOver) {
    const std::string line =
        "    > Kerbo: Failed to read \"scriptfiles/Kerbo/Players/Ann.ini\", the profile won't be "
        "saved.";
    test_support::MemoryFileSystem files;
    files.AddFile(kFile, "[PlayerInfo]\r\nTotalScore=900\r\n");
    files.FailReads(kFile);
    platform::SetFileSystem(&files);
    const bool loaded = LoadProfileNamed(kPlayer, "Ann");
    // A score the file does not hold, so that a save let through after the failed load would show
    // in the contents.
    slot().TotalScore = 100;
    const bool saved = SaveProfileNamed(kPlayer, "Ann");
    platform::SetFileSystem(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(slot().profileLoaded);
    // Both lines come from the load; the refused save that follows adds none.
    EXPECT_EQ(log, (Lines{line, ReasonText("Permission denied")}));
    EXPECT_EQ(*files.Contents(kFile), "[PlayerInfo]\r\nTotalScore=900\r\n");

    std::filesystem::create_directory(kFile);
    data::ResetPlayerSlot(kPlayer);
    log.clear();
    EXPECT_FALSE(LoadProfileNamed(kPlayer, "Ann"));
    EXPECT_FALSE(SaveProfileNamed(kPlayer, "Ann"));
    // and no first-use message or save
    EXPECT_THAT(log, ::testing::ElementsAre(line, DiskReasonLine("Is a directory")));
    EXPECT_TRUE(std::filesystem::is_directory(kFile));
}

TEST_F(ProfileTest, BestTimesBeyond64KilobytesAreReadAndWrittenWhole) {
    std::string data;
    for (int i = 0; i < 7000; ++i) {
        if (i > 0) data += '|';
        data += "Track" + std::to_string(i) + ",12.500";
    }
    // The text has 117,889 characters: 7,000 times the 12 fixed ones, 26,890 digits and 6,999
    // bars. The assertion keeps the test beyond 64 KB if the loop is ever changed.
    ASSERT_GT(data.size(), 100000u);
    ASSERT_TRUE(
        Load("[PlayerInfo]\r\nTrackTotalRanks=0,0,0\r\nTrackRankedRanks=0,0,0\r\n"
             "[EventInfo]\r\nData=" +
             data + "\r\n"));
    ASSERT_EQ(slot().EventInfo.size(), 7000u);
    EXPECT_EQ(slot().EventInfo.back().track, "Track6999");
    EXPECT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_NE(ReadFile(kFile).find("Data=" + data + "\r\n"), std::string::npos);
}

// A list of hundreds of empty fields reads as as many counters, and is
// written back longer than a bounded read could take in again.
TEST_F(ProfileTest, CounterListsLongerThanABoundedReadAreReadAndWrittenWhole) {
    // The value has 601 commas and therefore 602 fields: 1, 2, then 599 empty ones and the 7.
    ASSERT_TRUE(Load("[PlayerInfo]\r\nTrackTotalRanks=1,2" + std::string(600, ',') + "7\r\n"));
    ASSERT_EQ(slot().TrackTotalRanks.size(), 602u);
    EXPECT_EQ(slot().TrackTotalRanks.back(), 7);
    const std::vector<std::int32_t> counters = slot().TrackTotalRanks;
    ASSERT_TRUE(SaveProfileNamed(kPlayer, "Ann"));
    // Each empty field is written as a 0, so the list alone takes 602 digits and 601 commas, which
    // is 1,203 characters.
    ASSERT_GT(ReadFile(kFile).size(), 1200u);
    data::ResetPlayerSlot(kPlayer);
    ASSERT_TRUE(LoadProfileNamed(kPlayer, "Ann"));
    EXPECT_EQ(slot().TrackTotalRanks, counters);
}

TEST_F(ProfileTest, AdoptingAnInterfaceScriptLoadsTheProfilesOfConnectedPlayers) {
    WriteFile(kFile, "[PlayerInfo]\r\nTotalScore=900\r\nPlayCount=9\r\n");
    FakeServer server;
    // In a native's parameters the first cell holds the size of the arguments, so the player id is
    // params[1]. The name native below answers "Ann" to whoever asks, which is why just one id may
    // count as connected.
    server.OnNative(host::NativeId::IsPlayerConnected,
                    [](abi::Amx*, const cell* params) { return params[1] == kPlayer ? 1 : 0; });
    // The script passes the address of its buffer in params[2]; amx_GetAddr turns it into a usable
    // pointer, and params[3] limits how much is written there.
    server.OnNative(host::NativeId::GetPlayerName, [](abi::Amx* amx, const cell* params) {
        cell* phys = nullptr;
        host::amx_GetAddr(amx, params[2], &phys);
        host::amx_SetString(phys, "Ann", 0, 0, params[3]);
        return 1;
    });
    data::ResetPlayerSlot(kPlayer);
    plugin::LoadProfilesOfConnectedPlayers();
    EXPECT_TRUE(slot().profileLoaded);
    EXPECT_EQ(slot().TotalScore, 900);
    EXPECT_EQ(slot().PlayCount, 9);
    // A loaded profile is left as it is (a race may have changed it).
    slot().TotalScore = 1000;
    // With the recorded calls cleared, the last check shows that the second pass skips a loaded
    // slot before it even asks for the name.
    server.calls.clear();
    plugin::LoadProfilesOfConnectedPlayers();
    EXPECT_EQ(slot().TotalScore, 1000);
    EXPECT_TRUE(server.CallsOf("GetPlayerName").empty());
}

TEST_F(ProfileTest, WithoutAPlayersDirectoryEveryConnectIsAFirstUseAndEverySaveFailsAloud) {
    std::filesystem::remove_all("scriptfiles/Kerbo/Players");
    const std::string failed = "    > Kerbo: Failed to save \"scriptfiles/Kerbo/Players/Ann.ini\".";
    // A first use tries to write the new file, fails for want of the directory and logs that. As
    // no file comes into being, the second load is a first use again and repeats the two lines.
    EXPECT_FALSE(LoadProfileNamed(kPlayer, "Ann"));
    EXPECT_FALSE(LoadProfileNamed(kPlayer, "Ann"));
    const auto reason = DiskReasonLine("No such file or directory");
    EXPECT_THAT(log, ::testing::ElementsAre(failed, reason, failed, reason));
    log.clear();
    // Unlike the save of a profile that was never loaded, this one gets as far as the disk and
    // logs its failure: the first use opened the slot for saving although its own write failed.
    EXPECT_FALSE(SaveProfileNamed(kPlayer, "Ann"));
    EXPECT_THAT(log, ::testing::ElementsAre(failed, reason));
}

TEST_F(ProfileTest, ConnectUsesTheServersNameAndSendsTheFirstUseMessage) {
    FakeServer server;
    server.OnNative(host::NativeId::GetPlayerName, [](abi::Amx* amx, const cell* params) {
        cell* phys = nullptr;
        host::amx_GetAddr(amx, params[2], &phys);
        host::amx_SetString(phys, "Ann", 0, 0, params[3]);
        return 1;
    });
    std::string message;
    server.OnNative(host::NativeId::SendClientMessage, [&](abi::Amx* amx, const cell* params) {
        message = FakeServer::TextAt(amx, params[3]);
        return 1;
    });
    EXPECT_FALSE(plugin::LoadProfileOf(kPlayer));
    EXPECT_EQ(message,
              "{00EEEE} [赛车系统] 您是第一次使用赛车系统, 请登陆后输入 /r view 来修改个人描述.");
    EXPECT_TRUE(std::filesystem::exists(kFile));
    // Emptied so that the check after the second load can tell that a returning player gets no
    // first-use message.
    message.clear();
    slot().TotalScore = 12;
    EXPECT_TRUE(plugin::SaveProfileOf(kPlayer));
    EXPECT_TRUE(plugin::LoadProfileOf(kPlayer));
    EXPECT_EQ(slot().TotalScore, 12);
    EXPECT_TRUE(message.empty());
    // The ids just outside either end of the slot table are refused instead of being used as an
    // index.
    EXPECT_FALSE(plugin::LoadProfileOf(-1));
    EXPECT_FALSE(plugin::LoadProfileOf(data::kPlayerSlotCount));
}

TEST_F(ProfileTest, ResetMakesTheSlotFreshAndDestroysItsObjects) {
    FakeServer server;
    // A number of levels other than the fixture's 3 shows that the reset sizes the lists anew: the
    // one-element list set below becomes four zeros.
    UseLevels(4);
    data::PlayerSlot& s = slot();
    s.Description = "x";
    s.TotalScore = s.RankedScore = s.PlayCount = s.FinishedCount = s.TopRanks = 3;
    s.TrackTotalRanks = {1};
    s.EventInfo = {{"a", 1.0f}};
    s.browserOffset = 9;
    s.viewedTrack = "a";
    s.buildMode = true;
    s.raceObjects = {11, 12};
    data::ResetPlayerSlot(kPlayer);
    EXPECT_EQ(s.Description, data::kNoneText);
    EXPECT_EQ(s.version, 2);
    EXPECT_EQ(s.TotalScore + s.RankedScore + s.PlayCount + s.FinishedCount + s.TopRanks, 0);
    EXPECT_EQ(s.TrackTotalRanks, std::vector<int>(4, 0));
    EXPECT_EQ(s.TrackRankedRanks, std::vector<int>(4, 0));
    EXPECT_TRUE(s.EventInfo.empty());
    EXPECT_EQ(s.browserOffset, 0);
    EXPECT_TRUE(s.viewedTrack.empty());
    EXPECT_FALSE(s.buildMode);
    EXPECT_TRUE(s.raceObjects.empty());
    Lines names;
    for (const RecordedCall& call : server.calls) names.push_back(call.name);
    // The order matters to the checks below: two calls come before the objects are destroyed, so
    // the destroy calls stand at positions 2 and 3, in the order of raceObjects.
    EXPECT_EQ(names, (Lines{"SetPVarInt", "DisablePlayerRaceCheckpoint", "DestroyPlayerObject",
                            "DestroyPlayerObject"}));
    EXPECT_EQ(server.calls[2].args, (std::vector<cell>{kPlayer, 11}));
    EXPECT_EQ(server.calls[3].args, (std::vector<cell>{kPlayer, 12}));
    server.calls.clear();
    // For ids outside the table the reset does nothing, not even a native call.
    data::ResetPlayerSlot(-1);
    data::ResetPlayerSlot(data::kPlayerSlotCount);
    EXPECT_TRUE(server.calls.empty());
}

}  // namespace
}  // namespace kerbo::testing
