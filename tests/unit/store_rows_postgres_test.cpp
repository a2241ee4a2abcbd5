// Track and career rows in a real database: what an import stores reads
// back as its file, and rows another program wrote are refused or read
// exactly as a file holding their text would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/track_file.h"
#include "plugin/module_reset.h"
#include "postgres_fixture.h"
#include "store/database/change.h"
#include "store/postgres/bytea_text.h"
#include "store/postgres/career_rows.h"
#include "store/postgres/schema.h"
#include "store/postgres/statements.h"
#include "store/postgres/track_import.h"
#include "store/postgres/track_rows.h"
#include "support/log_capture.h"

namespace kerbo::store {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Chosen to be hard to give back exactly: a comment line, CRLF ends, the same time written as
// 42.25 and 42.250, health with and without decimals, a player name with a comma in it and a level
// of -1.
constexpr const char* kHarbour =
    "; kept\r\n[TrackInfo]\r\nDesigner=me\r\nPlayCount=12\r\n[CheckpointInfo]\r\nCount=2\r\n"
    "Checkpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\n[LevelInfo]\r\nData=90,100|60,200\r\n"
    "[PlayerTopInfo]\r\n1=Kaito,42.25,411,980,2\r\n2=Mira,42.250,541,1000.000,1\r\n"
    "3=a,b,58.875,560,640.500,-1\r\n";

class PostgresRows : public test_support::PostgresTest {
protected:
    void SetUp() override {
        PostgresTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // lines below would go on to use a database that is not there.
        if (IsSkipped()) return;
        ASSERT_TRUE(MigrateSchema(Db()).ok);
        data::ResetSettings();
        // Two levels, to match the two entries in the level data of the tracks used here.
        data::settings.trackLevelCount = 2;
        // Capturing starts after the migration and the settings reset, so log holds what the test
        // body brings about.
        capture_.emplace([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The capture ends first, so lines written while the module state is reset are not
        // recorded.
        capture_.reset();
        plugin::ResetModuleState();
        PostgresTest::TearDown();
    }

    // A failed import ends this helper only. The test goes on and fails again at its own checks.
    void Import(const std::string& name, const std::string& text) {
        const QueryResult imported = ImportTrackText(Db(), name, text);
        ASSERT_TRUE(imported.ok) << imported.error;
    }
    // A row as another program might write it.
    void InsertRow(const std::string& name, const std::string& checkpoints) {
        // The name travels as hex and is decoded into bytes by the server, so quotes, line breaks
        // and bytes that are no valid text arrive as they are.
        Sql("INSERT INTO tracks (name, document, description, designer, checkpoints, levels)"
            " VALUES (decode($1, 'hex'), '', 'd', 'me', $2, '90.000,100|60.000,200')",
            {HexOfBytes(name), checkpoints});
    }
    // Builds the file from two reads, the track's row and its top list, since the places are kept
    // as finishes and not in the row. A missing row is reported and gives empty text.
    std::string ExportedText(const std::string& name) {
        const TrackRowsResult rows = ReadTrackRows(Db());
        EXPECT_TRUE(rows.ok) << rows.error;
        for (const TrackRow& row : rows.rows) {
            if (row.name == name) return TrackFileText(row, TopTen(Db(), name).entries);
        }
        ADD_FAILURE() << "no row " << name;
        return {};
    }

    std::vector<std::string> log;

private:
    std::optional<test_support::LogCapture> capture_;
};

TEST_F(PostgresRows, AnImportedTrackReadsBackAsItsFile) {
    Import("Harbour", kHarbour);
    EXPECT_EQ(ExportedText("Harbour"), kHarbour);
    // The same text is also read by the file reader, so the stored track is compared with what the
    // file store would have made of it.
    data::Track fromFile;
    ASSERT_TRUE(data::ReadTrackText(kHarbour, data::TrackFilePath("Harbour"), fromFile));
    std::string error;
    const std::optional<StoredTrack> stored = ReadStoredTrack(Db(), "Harbour", error);
    ASSERT_TRUE(stored.has_value()) << error;
    EXPECT_EQ(stored->document, kHarbour);
    // Both tracks go through the same writer, so a difference in a field it writes shows up as a
    // difference in the text.
    EXPECT_EQ(data::TrackText(stored->track, ""), data::TrackText(fromFile, ""));
    // The tie at 42.25 keeps the file's order; the name with a comma is whole.
    EXPECT_EQ(stored->track.topList[1].name, "Mira");
    EXPECT_EQ(stored->track.topList[2].name, "a,b");
    // Times are stored in milliseconds as well, so 42.25 and 42.250 both become 42250. All three
    // places carry "import" as their server, which tells them apart from races.
    EXPECT_EQ(Sql("SELECT time_ms, convert_from(server, 'GBK') FROM finishes ORDER BY finished_at"),
              (Rows{{"42250", "import"}, {"42250", "import"}, {"58875", "import"}}));
}

TEST_F(PostgresRows, ImportingAgainReplacesTheImportedPlacesAndKeepsTheRaces) {
    Import("Harbour", kHarbour);
    // A finish under another server's name stands for a real race, which the second import must
    // not remove.
    Sql("INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
        " server, finished_at) VALUES ('s1/1', 'Harbour', 'Raced', 50, 50000, 411, 1000, 0,"
        " 's1', now())");
    Import("Harbour",
           "[CheckpointInfo]\nCount=2\nCheckpoint1=1,2,3,4\nCheckpoint2=5,6,7,8\n[LevelInfo]\n"
           "Data=90,100|60,200\n[PlayerTopInfo]\n1=Mira,45,541,1000,1\n");
    const TopTenResult top = TopTen(Db(), "Harbour");
    // The first import left three places and the second brings one. Mira's 45 and the raced 50
    // remain; had the old places stayed, Kaito's 42.25 would still lead.
    ASSERT_EQ(top.entries.size(), 2u);
    EXPECT_EQ(top.entries[0].player, "Mira");
    EXPECT_EQ(top.entries[1].player, "Raced");
}

TEST_F(PostgresRows, UpsertLeavesThePlayCountAndTheClearTime) {
    Import("Harbour", kHarbour);
    // Both values now differ from what the file says or implies. The row built below still carries
    // the file's count of 12, so an upsert that wrote it would turn 40 back into 12.
    Sql("UPDATE tracks SET play_count = 40, top_cleared_at = '2026-01-01 00:00:00+00'");
    TrackRow row = RowOfFileText("Harbour", kHarbour);
    row.designer = "you";
    ASSERT_TRUE(UpsertTrack(Db(), row).ok);
    // The changed designer proves that the upsert did write the row. PostgreSQL gives a true
    // comparison as "t" in text.
    EXPECT_EQ(Sql("SELECT convert_from(designer, 'GBK'), play_count,"
                  " top_cleared_at = '2026-01-01 00:00:00+00'"
                  " FROM tracks"),
              (Rows{{"you", "40", "t"}}));
}

// As the file store lists them: by the bytes of their GBK file names, whatever
// the database's collation ("Dash 2.ini" before "Dash.ini"; 赛 C8FC before 一 D2BB,
// the other way round in UTF-8).
TEST_F(PostgresRows, TracksReadInTheOrderOfTheirFileNames) {
    // Inserted out of order, so the order that comes back has to be made by the query.
    for (const char* name : {"\xD2\xBB", "Dash", "Zed", "\xC8\xFC", "Dash 2"}) {
        InsertRow(name, "1,2,3,4");
    }
    const TrackRowsResult rows = ReadTrackRows(Db());
    ASSERT_TRUE(rows.ok) << rows.error;
    std::vector<std::string> names;
    for (const TrackRow& row : rows.rows) names.push_back(row.name);
    // With ".ini" added, the space in "Dash 2.ini" (0x20) sorts before the dot in "Dash.ini"
    // (0x2E). By the bare names the shorter "Dash" would come first.
    EXPECT_EQ(names, (std::vector<std::string>{"Dash 2", "Dash", "Zed", "\xC8\xFC", "\xD2\xBB"}));
}

TEST_F(PostgresRows, RowsAnotherProgramWroteAreRefusedOrReadAsTheirFiles) {
    struct Case {
        const char* name;
        const char* checkpoints;
        bool accepted;
        const char* line;  // the console line, "" for none
    };
    // The first four have good checkpoints and a bad name, the next two a good name and too few
    // checkpoints, and the last two are read. So a refusal can have only the one cause that its
    // line names. The line break in a name is printed as "?", which keeps the message on one line.
    const Case cases[] = {
        {"say \"hi\"", "1,2,3,4\n5,6,7,8\n", false,
         "    > Kerbo: The track \"say \"hi\"\" in the database has no valid track name, skipped."},
        {"a|b", "1,2,3,4\n5,6,7,8\n", false,
         "    > Kerbo: The track \"a|b\" in the database has no valid track name, skipped."},
        {"line\nbreak", "1,2,3,4\n5,6,7,8\n", false,
         "    > Kerbo: The track \"line?break\" in the database has no valid track name, skipped."},
        {"", "1,2,3,4\n5,6,7,8\n", false,
         "    > Kerbo: The track \"\" in the database has no valid track name, skipped."},
        {"none", "", false,
         "    > Kerbo: The checkpoint count of \"scriptfiles/Kerbo/Tracks/none.ini\" is 0, "
         "skipped."},
        {"one", "1,2,3,4", false,
         "\n    > Kerbo: The practical checkpoint count(1) in \"scriptfiles/Kerbo/Tracks/one.ini\""
         " is smaller than 2, which is abnormal, skipped."},
        {"nan", "nan,2,3,4\n5,6,7,inf\n", true, ""},
        {"x,y", "1,2,3,4\n5,6,7,8", true, ""},
    };
    // All rows are in the table before the one read below, so this also shows that a bad row is
    // skipped without ending the read for the rows after it.
    for (const Case& c : cases) InsertRow(c.name, c.checkpoints);
    // A NaN time and an infinite one are never a place.
    Sql("INSERT INTO finishes (finish_id, track, player, time, time_ms, vehicle, health, level,"
        " server, finished_at) VALUES ('n/1', 'nan', 'NaN', 'NaN', 0, 411, 'NaN', 0, 'x', now()),"
        " ('n/2', 'nan', 'Inf', 'Infinity', 0, 411, 0, 0, 'x', now()),"
        " ('n/3', 'nan', 'Real', 12.5, 12500, 411, 'NaN', 0, 'x', now())");
    const StoredTracksResult stored = ReadStoredTracks(Db());
    ASSERT_TRUE(stored.ok) << stored.error;
    std::vector<std::string> names;
    for (const StoredTrack& track : stored.tracks) names.push_back(track.track.name);
    EXPECT_EQ(names, (std::vector<std::string>{"nan", "x,y"}));
    for (const Case& c : cases) {
        if (*c.line == '\0') continue;
        EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << c.line;
    }
    // As the file reader reads a field that is no number: 0.
    const data::Track& nan = stored.tracks[0].track;
    // The first checkpoint's "nan" and, below, the second one's "inf" both become 0, while the
    // track itself is still accepted.
    EXPECT_EQ(nan.checkpoints[0].x, 0.0f);
    EXPECT_EQ(nan.checkpoints[1].size, 0.0f);
    // Three finishes were inserted but only the one at 12.5 takes a place. Its NaN health reads as
    // 0, and the second place holds "NULL", the name of a place nobody has.
    EXPECT_EQ(nan.topList[0].name, "Real");
    EXPECT_EQ(nan.topList[0].vehicleHealth, 0.0f);
    EXPECT_EQ(nan.topList[1].name, "NULL");
}

TEST_F(PostgresRows, ACareerReadsBackAsItsFile) {
    // The leading zero in 0500 and the comment line are there to be kept: the value reads as 500,
    // but the file written back must have the same bytes.
    const std::string text =
        "[PlayerInfo]\r\nDescription=d\r\nTotalScore=0500\r\nTrackTotalRanks=1,1,3\r\n"
        "TrackRankedRanks=0\r\n; kept\r\n[EventInfo]\r\nData=Harbour,42.25|Desert,95.125\r\n";
    ASSERT_TRUE(WriteCareer(Db(), "Kaito", CareerOfFileText(text)).ok);
    StoredCareer career;
    std::string error;
    ASSERT_EQ(ReadCareer(Db(), "Kaito", career, error), CareerRead::kFound) << error;
    EXPECT_EQ(career.profile.TotalScore, 500);
    EXPECT_EQ(career.profile.TrackTotalRanks, (std::vector<std::int32_t>{1, 1, 3}));
    EXPECT_EQ(career.profile.TrackRankedRanks, (std::vector<std::int32_t>{0}));
    ASSERT_EQ(career.profile.EventInfo.size(), 2u);
    EXPECT_EQ(career.profile.EventInfo[1].track, "Desert");
    EXPECT_EQ(CareerFileText(career), text);
    EXPECT_EQ(ReadCareer(Db(), "Nobody", career, error), CareerRead::kMissing);
    // Written again: replaced, not added to.
    ASSERT_TRUE(WriteCareer(Db(), "Kaito", CareerOfFileText("[PlayerInfo]\nTopRanks=1\n")).ok);
    EXPECT_EQ(Sql("SELECT count(*) FROM personal_bests"), (Rows{{"0"}}));
    EXPECT_EQ(ListCareers(Db()).players, (std::vector<std::string>{"Kaito"}));
}

TEST_F(PostgresRows, CareerRowsAnotherProgramWroteCannotHurt) {
    Sql("INSERT INTO careers (player, description) VALUES ('p', 'd')");
    // Only the first row is usable: list 0, index 2, count 7. The others have an index far too
    // large to size a list by, a negative index, and a list number that is neither 0 nor 1.
    Sql("INSERT INTO career_ranks VALUES ('p', 0, 2, 7), ('p', 0, 2147483647, 1),"
        " ('p', 1, -4, 1), ('p', 9, 1, 1)");
    Sql("INSERT INTO personal_bests (player, track, time) VALUES ('p', 'a|b', 'NaN'),"
        " ('p', 'Harbour', 3)");
    StoredCareer career;
    std::string error;
    ASSERT_EQ(ReadCareer(Db(), "p", career, error), CareerRead::kFound) << error;
    // The list is filled with zeros up to the index, so a 7 at index 2 reads as 0, 0, 7.
    EXPECT_EQ(career.profile.TrackTotalRanks, (std::vector<std::int32_t>{0, 0, 7}));
    EXPECT_TRUE(career.profile.TrackRankedRanks.empty());
    // Both bests are read into the profile, the NaN time as 0. The entry named "a|b" is dropped
    // only when the file is written, where "|" parts one entry from the next.
    ASSERT_EQ(career.profile.EventInfo.size(), 2u);
    EXPECT_EQ(career.profile.EventInfo[0].bestTime, 0.0f);
    // The entry whose name would read back as two is left out of the file.
    EXPECT_NE(CareerFileText(career).find("Data=Harbour,3.000"), std::string::npos);
}

// Bytes that are no GBK (a first byte without its second, bytes GBK has no
// character for) race, rank and save as the files keep them.
TEST_F(PostgresRows, NamesAndDescriptionsOfAnyBytesComeBackByteForByte) {
    // The last text is plain ASCII but looks like SQL, with a quote, a parameter mark and a
    // comment. It has to pass as data like the rest.
    const std::string texts[] = {"half\x81", "hi\x80lo",     "tail\xfe",
                                 "caf\x81",  "\xff\x80\xa1", "O'Brien $1;--x"};
    // Raised once in apply, so no two changes share an id. The finish id below is built before
    // apply raises it, and a round applies four changes, so the finishes are numbered 0, 4, 8 and
    // so on.
    int made = 0;
    const auto apply = [&](const std::string& server, std::vector<Statement> statements) {
        const Change change{"change/" + std::to_string(++made), server, std::move(statements)};
        std::string error;
        EXPECT_EQ(ApplyChange(Db(), change, error), ApplyOutcome::kApplied) << error;
    };
    for (const std::string& text : texts) {
        const std::string track = "T " + text;
        const std::string player = "P " + text;
        const std::string server = "S " + text;
        TrackRow row = RowOfFileText(track, kHarbour);
        row.description = text;
        row.designer = text;
        // One change carries a whole race: the track, the finish, the career's totals, rank and
        // best, and the play. The track is written first, so the statements after it find it
        // there.
        apply(server,
              {{StatementKind::kUpsertTrack,
                {row.name, row.document, row.description, row.designer, row.interior, row.playCount,
                 row.checkpoints, row.objects, row.levels, row.failedScoreFix}},
               {StatementKind::kInsertFinish,
                {"finish/" + std::to_string(made), track, player, "40.5", "40500", "411", "1000",
                 "0", server, "1767225600000"}},
               {StatementKind::kCareerTotals, {player, text, "t", "100", "0", "1", "1", "1"}},
               {StatementKind::kCareerRank, {player, "0", "1", "1"}},
               {StatementKind::kPersonalBest, {player, track, "40.5"}},
               {StatementKind::kTrackPlayed, {track}}});
        // Compared as hex, so no text conversion can refuse or alter the bytes on the way back.
        EXPECT_EQ(Sql("SELECT encode(server, 'hex') FROM finishes WHERE track = decode($1, 'hex')",
                      {HexOfBytes(track)}),
                  (Rows{{HexOfBytes(server)}}));

        const TopTenResult top = TopTen(Db(), track);
        ASSERT_TRUE(top.ok) << top.error;
        ASSERT_FALSE(top.entries.empty());
        EXPECT_EQ(top.entries[0].player, player);
        std::string error;
        std::optional<StoredTrack> stored = ReadStoredTrack(Db(), track, error);
        ASSERT_TRUE(stored.has_value()) << error;
        EXPECT_EQ(stored->track.name, track);
        EXPECT_EQ(stored->track.Description, text);
        EXPECT_EQ(stored->track.Designer, text);
        // The file's count of 12 plus the one play in the change.
        EXPECT_EQ(stored->track.PlayCount, 13);
        EXPECT_EQ(stored->track.topList[0].name, player);
        StoredCareer career;
        ASSERT_EQ(ReadCareer(Db(), player, career, error), CareerRead::kFound) << error;
        EXPECT_EQ(career.profile.Description, text);
        EXPECT_EQ(career.profile.TotalScore, 100);
        // The rank statement names list 0, index 1, count 1, so index 0 is filled with a zero.
        EXPECT_EQ(career.profile.TrackTotalRanks, (std::vector<std::int32_t>{0, 1}));
        ASSERT_EQ(career.profile.EventInfo.size(), 1u);
        EXPECT_EQ(career.profile.EventInfo[0].track, track);
        const std::vector<std::string> players = ListCareers(Db()).players;
        // Looked up and not compared as a whole list, because careers from earlier rounds are
        // still in the table.
        EXPECT_NE(std::find(players.begin(), players.end(), player), players.end());

        // A rename takes the top list along; a clear and a removal find the track.
        const std::string renamed = track + " 2";
        apply(server, {{StatementKind::kRenameTrack, {track, renamed}}});
        // Read under the new name. The player in first place shows that the finishes followed the
        // track.
        stored = ReadStoredTrack(Db(), renamed, error);
        ASSERT_TRUE(stored.has_value()) << error;
        EXPECT_EQ(stored->track.topList[0].name, player);
        apply(server, {{StatementKind::kClearTopList, {renamed}}});
        EXPECT_TRUE(TopTen(Db(), renamed).entries.empty());
        apply(server, {{StatementKind::kDeleteTrack, {renamed}}});
        // An empty result is what counts here; the error text is only printed if a track is still
        // found.
        EXPECT_FALSE(ReadStoredTrack(Db(), renamed, error).has_value()) << error;
    }
}

// An import of such files exports the same bytes.
TEST_F(PostgresRows, FilesOfAnyBytesImportAndExportUnchanged) {
    // The odd bytes stand in the description, the designer and the player names, and the track's
    // own name has one too, so the fields are tried together in one file.
    const std::string track =
        "[TrackInfo]\r\nDescription=caf\x81\r\nDesigner=tail\xfe\r\n[CheckpointInfo]\r\n"
        "Count=2\r\nCheckpoint1=1,2,3,4\r\nCheckpoint2=5,6,7,8\r\n[LevelInfo]\r\n"
        "Data=90,100|60,200\r\n[PlayerTopInfo]\r\n1=half\x81,42.25,411,980,2\r\n"
        "2=hi\x80lo,43.5,411,980,2\r\n";
    Import("hi\x80lo", track);
    EXPECT_EQ(ExportedText("hi\x80lo"), track);
    const TopTenResult top = TopTen(Db(), "hi\x80lo");
    // Both places survive, so a name that ends in half a character does not swallow the comma
    // after it.
    ASSERT_EQ(top.entries.size(), 2u);
    EXPECT_EQ(top.entries[0].player, "half\x81");

    // The same for a career: odd bytes in the description, in the track of a personal best and in
    // the player's name it is stored under.
    const std::string profile =
        "[PlayerInfo]\r\nDescription=caf\x81\r\nTotalScore=5\r\n[EventInfo]\r\n"
        "Data=hi\x80lo,42.25\r\n";
    ASSERT_TRUE(WriteCareer(Db(), "half\x81", CareerOfFileText(profile)).ok);
    EXPECT_EQ(ListCareers(Db()).players, (std::vector<std::string>{"half\x81"}));
    StoredCareer career;
    std::string error;
    ASSERT_EQ(ReadCareer(Db(), "half\x81", career, error), CareerRead::kFound) << error;
    // Byte for byte again, with the description and the best time's track put back where they
    // stood.
    EXPECT_EQ(CareerFileText(career), profile);
}

}  // namespace
}  // namespace kerbo::store
