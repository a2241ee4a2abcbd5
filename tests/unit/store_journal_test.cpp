// The journal's records: what was appended reads back, whatever the texts; a
// torn or damaged record is skipped alone; a record twice is one change; a
// journal of the earlier text form is still read; and whichever append,
// flush or truncation fails, every record whose append succeeded reads back
// and none torn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fault_injecting_append_file.h"
#include "scratch_dir.h"
#include "store/database/change.h"
#include "store/database/journal.h"

namespace kerbo::store {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A change by its id, for comparing what was read with what was written.
std::vector<std::string> Ids(const std::vector<Change>& changes) {
    std::vector<std::string> ids;
    for (const Change& change : changes) ids.push_back(change.id);
    return ids;
}

void ExpectSame(const Change& a, const Change& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.server, b.server);
    EXPECT_TRUE(a.statements == b.statements);
}

Change Played(const std::string& id, const std::string& track = "A") {
    return {id, "s", {{StatementKind::kTrackPlayed, {track}}}};
}

// A line as the earlier journal wrote it: fields escaped, the kind by its number.
std::string TextFormLine(const Change& change) {
    const auto escaped = [](const std::string& field) {
        std::string out;
        for (char c : field) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else
                out += c;
        }
        return out;
    };
    std::string line = escaped(change.id) + '\t' + escaped(change.server);
    for (const Statement& statement : change.statements) {
        line += '\t' + std::to_string(static_cast<int>(statement.kind)) + '\t' +
                std::to_string(statement.parameters.size());
        for (const std::string& parameter : statement.parameters) line += '\t' + escaped(parameter);
    }
    return line + '\n';
}

const std::vector<std::string> kOddTexts = {
    "",
    "plain",
    "tab\there",
    "line\nbreak\r\n",
    "back\\slash\\t",
    "\\",
    "\xCE\xDE\x5C",
    "a|b,c'\"",
    "x'); DROP TABLE tracks; --",
    "\xFF",
    "\xFFJ\x05\x00\x00\x00",
    "\\xff\\xf",
    std::string("nul\0in", 6),
    "tail\xFE",
};

Change OddChange(const std::string& text) {
    return {"{id " + text + "}",
            "server " + text,
            {{StatementKind::kPersonalBest, {text, text, "1.5"}},
             {StatementKind::kNotify, {text}},
             {StatementKind::kRenameTrack, {text, text + "2"}}}};
}

TEST(StoreJournalRecordTest, ARecordGivesItsChangeBackWhateverTheTexts) {
    for (const std::string& text : kOddTexts) {
        const Change change = OddChange(text);
        const std::string record = JournalRecord(change);
        // The marker byte is in no payload: a search for the next record
        // never stops inside one.
        EXPECT_EQ(record.find('\xFF', 10), std::string::npos) << text;
        const JournalContents contents = ReadJournalBytes(record);
        ASSERT_EQ(contents.changes.size(), 1u) << text;
        ExpectSame(contents.changes[0], change);
        EXPECT_EQ(contents.unreadable, 0);
    }
}

TEST(StoreJournalRecordTest, ATornLastRecordIsSkippedAloneAtEveryByte) {
    const std::string whole = JournalRecord(Played("1")) + JournalRecord(Played("2"));
    const std::string last = JournalRecord(OddChange("tab\there"));
    for (std::size_t cut = 0; cut < last.size(); ++cut) {
        const std::string torn = whole + last.substr(0, cut);
        JournalContents contents = ReadJournalBytes(torn);
        EXPECT_THAT(Ids(contents.changes), ElementsAre("1", "2")) << cut;
        EXPECT_EQ(contents.unreadable, cut > 0 ? 1 : 0) << cut;
        // Appended after, as by the next start: the torn record loses only itself.
        contents = ReadJournalBytes(torn + JournalRecord(Played("3")));
        EXPECT_THAT(Ids(contents.changes), ElementsAre("1", "2", "3")) << cut;
        EXPECT_EQ(contents.unreadable, cut > 0 ? 1 : 0) << cut;
    }
}

TEST(StoreJournalRecordTest, ARecordDamagedAnywhereIsSkippedAlone) {
    const std::string first = JournalRecord(Played("1"));
    const std::string middle = JournalRecord(OddChange("line\nbreak\r\n"));
    const std::string last = JournalRecord(Played("3"));
    for (std::size_t at = 0; at < middle.size(); ++at) {
        for (const char flip : {'\x01', '\x80', '\xFF'}) {
            std::string damaged = middle;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            const JournalContents contents = ReadJournalBytes(first + damaged + last);
            EXPECT_THAT(Ids(contents.changes), ElementsAre("1", "3")) << at;
            EXPECT_EQ(contents.unreadable, 1) << at;
        }
    }
}

struct BytesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> ids;
    int unreadable;
};

std::string Pseudorandom(std::size_t size) {
    std::string bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    // Markers among them, with lengths that run past the end or not.
    return bytes + "\xFFJ\x03\x00\x00\x00" + "abcdefg" + bytes + "\xFFJ\xFF\xFF\xFF\xFF";
}

std::string WithCrlf(std::string bytes) {
    std::string out;
    for (char c : bytes) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(StoreJournalRecordTest, BytesThatAreNoRecordAreCountedAndSkipped) {
    const std::string one = JournalRecord(Played("1"));
    const std::string two = JournalRecord(Played("2"));
    const std::string three = JournalRecord(Played("3"));
    const std::vector<BytesCase> cases = {
        {"an empty file", "", {}, 0},
        {"NULs between records", one + std::string(4096, '\0') + two, {"1", "2"}, 1},
        {"NULs only", std::string(512, '\0'), {}, 1},
        {"garbage between records", one + Pseudorandom(3000) + two + three, {"1", "2", "3"}, 1},
        {"garbage only", "\xFF" + Pseudorandom(3000), {}, 1},
        {"line breaks made CRLF", WithCrlf(one + two), {}, 1},
        {"a record that holds but another's bytes follow",
         one + one.substr(1) + two,
         {"1", "2"},
         1},
        {"text lines after the records", one + TextFormLine(Played("9")) + two, {"1", "2"}, 1},
        {"a text line before the records", "hello\n" + one, {"1"}, 1},
    };
    for (const BytesCase& c : cases) {
        const JournalContents contents = ReadJournalBytes(c.bytes);
        EXPECT_THAT(Ids(contents.changes), ElementsAreArray(c.ids)) << c.what;
        EXPECT_EQ(contents.unreadable, c.unreadable) << c.what;
    }
}

TEST(StoreJournalRecordTest, AChangeRecordedTwiceIsReadOnceAsFirstRecorded) {
    std::string bytes;
    for (const char* id : {"1", "2", "3"})
        bytes += JournalRecord(Played(id)) + JournalRecord(Played(id));
    bytes += JournalRecord(Played("2", "Another"));
    const JournalContents contents = ReadJournalBytes(bytes);
    EXPECT_THAT(Ids(contents.changes), ElementsAre("1", "2", "3"));
    EXPECT_EQ(contents.changes[1].statements[0].parameters[0], "A");
    EXPECT_EQ(contents.duplicates, 4);
    EXPECT_EQ(contents.unreadable, 0);
    // The earlier text form is deduplicated as well.
    EXPECT_EQ(ReadJournalBytes(TextFormLine(Played("1")) + bytes).duplicates, 5);
}

TEST(StoreJournalRecordTest, AJournalOfTheEarlierTextFormIsRead) {
    // Left by the previous version at an upgrade, records appended after it.
    std::string bytes;
    std::vector<Change> written;
    for (const std::string& text : kOddTexts) {
        if (text.find('\xFF') != std::string::npos) continue;  // the earlier form held none
        written.push_back(OddChange(text));
        bytes += TextFormLine(written.back());
    }
    written.push_back(Played("after"));
    bytes += JournalRecord(written.back());
    JournalContents contents = ReadJournalBytes(bytes);
    ASSERT_EQ(contents.changes.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) ExpectSame(contents.changes[i], written[i]);
    EXPECT_EQ(contents.unreadable, 0);
    // A line of it edited on Windows still reads as written.
    contents = ReadJournalBytes(WithCrlf(TextFormLine(Played("1", "B"))));
    ASSERT_EQ(contents.changes.size(), 1u);
    EXPECT_EQ(contents.changes[0].statements[0].parameters[0], "B");
}

TEST(StoreJournalRecordTest, ATextLineNoJournalWroteIsNoChange) {
    const std::string good = TextFormLine(Played("id"));
    const std::vector<std::string> bad = {
        "\n",
        "id\n",                           // no server, no statement
        "id\ts\n",                        // no statement
        "\ts\t5\t1\tA\n",                 // no id
        "id\ts\t99\t1\tA\n",              // no such kind
        "id\ts\t10\t1\tA\n",              // a kind the earlier form never had
        "id\ts\t5\t2\tA\tB\n",            // a kind with another parameter count
        "id\ts\t5\t1\n",                  // its parameter missing
        "id\ts\tx\t1\tA\n",               // a kind that is no number
        "id\ts\t5\t1\tA\\\n",             // an escape cut off
        "id\ts\t5\t1\tA\\q\n",            // no such escape
        good.substr(0, good.size() - 1),  // cut before its end
    };
    for (const std::string& line : bad) {
        const JournalContents contents = ReadJournalBytes(line);
        EXPECT_TRUE(contents.changes.empty()) << line;
        EXPECT_EQ(contents.unreadable, 1) << line;
    }
    EXPECT_EQ(ReadJournalBytes(good).changes.size(), 1u);
}

class StoreJournalTest : public ::testing::Test {
protected:
    std::string Path() const { return dir_ / "Store.journal"; }

    test_support::ScratchDir dir_;
};

TEST_F(StoreJournalTest, WhatWasAppendedReadsBackAndAClearEmptiesIt) {
    const Change first = Played("1");
    const Change second{"2", "s", {{StatementKind::kClearTopList, {"B\tC"}}}};
    const Change third = OddChange("x");
    {
        Journal journal;
        ASSERT_TRUE(journal.Open(Path()));
        ASSERT_TRUE(journal.Append(first));
        ASSERT_TRUE(journal.Append(std::vector<const Change*>{&second, &third}));
        ASSERT_TRUE(journal.Append(std::vector<const Change*>{}));
    }
    Journal journal;
    ASSERT_TRUE(journal.Open(Path()));
    const Change fourth = Played("4");
    ASSERT_TRUE(journal.Append(fourth));  // after what the last run left
    JournalContents contents = ReadJournal(Path());
    ASSERT_EQ(contents.changes.size(), 4u);
    ExpectSame(contents.changes[0], first);
    ExpectSame(contents.changes[1], second);
    ExpectSame(contents.changes[2], third);
    ExpectSame(contents.changes[3], fourth);
    EXPECT_EQ(contents.unreadable, 0);

    ASSERT_TRUE(journal.Clear());
    EXPECT_TRUE(ReadJournal(Path()).changes.empty());
    // Appends after a clear start at the beginning again.
    ASSERT_TRUE(journal.Append(first));
    EXPECT_EQ(dir_.Read("Store.journal"), JournalRecord(first));
}

TEST_F(StoreJournalTest, AMissingJournalHoldsNothing) {
    const JournalContents contents = ReadJournal(Path());
    EXPECT_TRUE(contents.changes.empty());
    EXPECT_EQ(contents.unreadable, 0);
    Journal unopened;
    EXPECT_FALSE(unopened.Append(Played("1")));
    Journal journal;
    EXPECT_FALSE(journal.Open(dir_ / "no such directory/Store.journal"));
    EXPECT_FALSE(journal.Append(Played("1")));
}

TEST_F(StoreJournalTest, SeveralChangesTakeOneWriteAndOneFlush) {
    testing::AppendFaultPlan plan;
    Journal journal(std::make_unique<testing::FaultInjectingAppendFile>(plan));
    ASSERT_TRUE(journal.Open(Path()));
    const Change a = Played("a"), b = Played("b"), c = Played("c");
    plan.Arm(0);
    ASSERT_TRUE(journal.Append(std::vector<const Change*>{&a, &b, &c}));
    EXPECT_THAT(plan.trace, ElementsAre("Append", "Flush"));
    EXPECT_THAT(Ids(ReadJournal(Path()).changes), ElementsAre("a", "b", "c"));
}

// Appends and clears, each told whether it succeeded.
struct Step {
    std::vector<Change> changes;  // none: a clear
};

TEST_F(StoreJournalTest, WhicheverCallFailsEveryRecordWhoseAppendSucceededReadsBackAndNoneTorn) {
    const std::vector<Step> steps = {
        {{Played("1")}},
        {{Played("2"), OddChange("tab\there"), Played("3")}},
        {{}},
        {{Played("4")}},
        {{Played("5"), Played("6")}},
        {{Played("7")}},
    };
    testing::AppendFaultPlan plan;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " fails");
        std::remove(Path().c_str());
        plan.Arm(n);
        // What must read back: the successes since the last clear, after
        // those before it when that clear failed (it may have cut them or not).
        std::vector<std::string> succeeded;
        std::vector<std::string> keptByAFailedClear;
        {
            Journal journal(std::make_unique<testing::FaultInjectingAppendFile>(plan));
            (void)journal.Open(Path());
            for (const Step& step : steps) {
                if (step.changes.empty()) {
                    if (journal.Clear())
                        keptByAFailedClear.clear();
                    else
                        keptByAFailedClear.insert(keptByAFailedClear.end(), succeeded.begin(),
                                                  succeeded.end());
                    succeeded.clear();
                    continue;
                }
                std::vector<const Change*> changes;
                for (const Change& change : step.changes) changes.push_back(&change);
                const bool ok =
                    changes.size() == 1 ? journal.Append(*changes[0]) : journal.Append(changes);
                if (!ok) continue;
                for (const Change& change : step.changes) succeeded.push_back(change.id);
            }
            // One more append, meeting no fault: it cuts off what a failed one left.
            plan.failAt = 0;
            const Change last = Played("last");
            if (journal.Append(last)) succeeded.push_back(last.id);
        }
        const JournalContents contents = ReadJournal(Path());
        EXPECT_EQ(contents.unreadable, 0) << plan.failedCall;
        EXPECT_EQ(contents.duplicates, 0) << plan.failedCall;
        std::vector<std::string> withKept = keptByAFailedClear;
        withKept.insert(withKept.end(), succeeded.begin(), succeeded.end());
        const std::vector<std::string> read = Ids(contents.changes);
        EXPECT_TRUE(read == succeeded || read == withKept)
            << plan.failedCall << ": " << ::testing::PrintToString(read) << " read back, "
            << ::testing::PrintToString(succeeded) << " succeeded";
        if (plan.failedCall.empty()) break;
    }
}

}  // namespace
}  // namespace kerbo::store
