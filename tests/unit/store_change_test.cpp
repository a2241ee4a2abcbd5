/*
 * Checks that a Change written to the journal comes back the same. JournalLine turns a change into
 * one text line ending in a newline, and ChangeOfJournalLine reads it back without that newline,
 * giving nothing for a malformed line. Journal appends changes to a file and can clear it;
 * ReadJournal returns the readable changes in order and counts the unreadable lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/change.h"
#include "store/journal.h"

namespace kerbo::store {
namespace {

void ExpectSame(const Change& a, const Change& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.server, b.server);
    EXPECT_TRUE(a.statements == b.statements);
}

// ChangeOfJournalLine takes a line without its newline. The line must not be empty, as pop_back on
// an empty string is undefined.
std::string WithoutEnd(std::string line) {
    line.pop_back();
    return line;
}

TEST(StoreChangeTest, AJournalLineGivesItsChangeBackWhateverTheTexts) {
    // Tabs part the fields, newlines end the lines and backslashes start escapes, so these must
    // not reach the line as they are. The byte 0x5C is a backslash whatever bytes precede it.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "tab\there",
        "line\nbreak\r\n",
        "back\\slash\\t",
        "\\",
        "\xCE\xDE\x5C",
        "a|b,c'\"",
        "x'); DROP TABLE tracks; --",
    };
    for (const std::string& text : texts) {
        // The id has characters of its own around the text, so it is not empty even when the text
        // is; a line without an id is refused.
        const Change change{"{id " + text + "}",
                            "server " + text,
                            {{StatementKind::kPersonalBest, {text, text, "1.5"}},
                             {StatementKind::kNotify, {text}},
                             {StatementKind::kRenameTrack, {text, text + "2"}}}};
        const std::string line = JournalLine(change);
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, ending in its break";
        const std::optional<Change> back = ChangeOfJournalLine(WithoutEnd(line));
        ASSERT_TRUE(back.has_value()) << text;
        ExpectSame(*back, change);
    }
}

TEST(StoreChangeTest, ALineNoJournalWroteIsNoChange) {
    const std::string good =
        WithoutEnd(JournalLine({"id", "s", {{StatementKind::kTrackPlayed, {"A"}}}}));
    // A line holds the id, the server, then the kind's number, the parameter count and the
    // parameters, parted by tabs. The last entry cuts the parameter "A" and the tab before it from
    // a good line.
    const std::vector<std::string> bad = {
        "",
        "id",                 // no server, no statement
        "id\ts",              // no statement
        "\ts\t5\t1\tA",       // no id
        "id\ts\t99\t1\tA",    // no such kind
        "id\ts\t5\t2\tA\tB",  // a kind with another parameter count
        "id\ts\t5\t1",        // its parameter missing
        "id\ts\tx\t1\tA",     // a kind that is no number
        "id\ts\t5\t1\tA\\",   // an escape cut off
        "id\ts\t5\t1\tA\\q",  // no such escape
        good.substr(0, good.size() - 2),
    };
    for (const std::string& line : bad) EXPECT_FALSE(ChangeOfJournalLine(line)) << line;
    EXPECT_TRUE(ChangeOfJournalLine(good));
}

TEST(StoreChangeTest, FloatParametersReadBackBitForBit) {
    // 1e-7f would come back as 0 from a text with six fixed decimals.
    for (float value : {0.0f, 0.1f, 12.345f, 2147483648.0f, 1e-7f, -3.25f}) {
        EXPECT_EQ(std::stof(FloatParameter(value)), value);
    }
}

class StoreJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ =
            std::filesystem::temp_directory_path() /
            ("kerbo-journal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run with the same seed may have left files here, which would be read as this
        // test's own.
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        path_ = (directory_ / "Store.journal").string();
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
    std::string path_;
};

TEST_F(StoreJournalTest, WhatWasAppendedReadsBackAndATornLastLineIsSkipped) {
    const Change first{"1", "s", {{StatementKind::kTrackPlayed, {"A"}}}};
    const Change second{"2", "s", {{StatementKind::kClearTopList, {"B\tC"}}}};
    {
        Journal journal;
        ASSERT_TRUE(journal.Open(path_));
        ASSERT_TRUE(journal.Append(first));
        ASSERT_TRUE(journal.Append(second));
    }
    // A kill in the middle of the third write.
    std::ofstream(path_, std::ios::app | std::ios::binary) << "3\ts\t5\t1\tHal";
    JournalContents contents = ReadJournal(path_);
    ASSERT_EQ(contents.changes.size(), 2u);
    ExpectSame(contents.changes[0], first);
    ExpectSame(contents.changes[1], second);
    // The torn line has all its fields, with the one parameter that kind 5 takes; only the missing
    // newline shows that "Hal" may be cut short.
    EXPECT_EQ(contents.unreadable, 1);

    Journal journal;
    ASSERT_TRUE(journal.Open(path_));
    ASSERT_TRUE(journal.Clear());
    EXPECT_TRUE(ReadJournal(path_).changes.empty());
    // Appends after a clear start at the beginning again.
    ASSERT_TRUE(journal.Append(first));
    EXPECT_EQ(ReadJournal(path_).changes.size(), 1u);
    // Exactly one line's size: neither old bytes nor a gap up to the former write position are
    // left.
    EXPECT_EQ(std::filesystem::file_size(path_), JournalLine(first).size());
}

TEST_F(StoreJournalTest, AMissingJournalHoldsNothing) {
    const JournalContents contents = ReadJournal(path_);
    EXPECT_TRUE(contents.changes.empty());
    EXPECT_EQ(contents.unreadable, 0);
}

}  // namespace
}  // namespace kerbo::store
