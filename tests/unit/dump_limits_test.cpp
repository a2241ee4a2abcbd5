// The bounds on a fault storm's dumps: one dump a minute for a fault that
// repeats at one place, and the dump directory within its budget, the
// oldest dumps removed first and no other file touched.
#include "crash/dump_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/dump_file.h"
#include "scratch_dir.h"

namespace kerbo::testing {
namespace {

using Names = std::vector<std::string>;

// Two guards, as the reporter tells callbacks apart: by address.
const int kCommandGuard = 0;
const int kDialogGuard = 0;

struct Place {
    std::uintptr_t codeAddress;
    const void* callback;
};

fault::FaultEvent FaultAt(std::uintptr_t codeAddress) {
    fault::FaultEvent fault{};
    fault.signal = 11;
    fault.registers.ip = codeAddress;
    return fault;
}

TEST(RepeatedFaultTest, APlaceGetsOneDumpAMinute) {
    const struct {
        const char* what;
        Place first, then;
        std::int64_t later;
        bool dumpedAgain;
    } cases[] = {
        {"same place within the minute",
         {0x1000, &kCommandGuard},
         {0x1000, &kCommandGuard},
         59'999,
         false},
        {"same place a minute later",
         {0x1000, &kCommandGuard},
         {0x1000, &kCommandGuard},
         60'000,
         true},
        {"another callback", {0x1000, &kCommandGuard}, {0x1000, &kDialogGuard}, 10, true},
        {"another address", {0x1000, &kCommandGuard}, {0x1004, &kCommandGuard}, 10, true},
        {"outside any callback, then in one",
         {0x1000, nullptr},
         {0x1000, &kCommandGuard},
         10,
         true},
        {"outside any callback twice", {0x1000, nullptr}, {0x1000, nullptr}, 10, false},
    };
    for (const auto& c : cases) {
        crash::RepeatedFaultFilter filter;
        const std::int64_t start = 5'000'000;
        EXPECT_FALSE(filter.DumpedRecently(c.first.codeAddress, c.first.callback, start));
        filter.RememberDump(c.first.codeAddress, c.first.callback, start);
        EXPECT_EQ(!filter.DumpedRecently(c.then.codeAddress, c.then.callback, start + c.later),
                  c.dumpedAgain)
            << c.what;
    }
}

// The filter as the reporter uses it, with real dumps (the clock is the
// caller's): a repeat within the minute writes none, one a minute later
// does, under the same second's name with its counter.
TEST(RepeatedFaultTest, ARepeatWithinTheMinuteWritesNoDump) {
    const std::uint64_t kNoBudget = std::uint64_t{1} << 40;
    const fault::LocalTime second{2026, 2, 1, 9, 5, 7, 0};
    test_support::ScratchDir dir;
    const std::string dumps = dir / "Dump";
    crash::RepeatedFaultFilter filter;
    const fault::FaultEvent fault = FaultAt(0x1000);
    const auto dumpAt = [&](std::int64_t now) {
        return crash::WriteLimitedDumpInto(dumps.c_str(), fault, second, &kCommandGuard,
                                           {&filter, now, kNoBudget});
    };
    const auto names = [&] {
        Names found;
        for (const auto& entry : std::filesystem::directory_iterator(dumps))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_TRUE(dumpAt(1'000));
    EXPECT_FALSE(dumpAt(30'000));
    EXPECT_EQ(names(), Names{"crash.202621957.dmp"});
    EXPECT_TRUE(dumpAt(61'000));
    EXPECT_EQ(names(), (Names{"crash.202621957.2.dmp", "crash.202621957.dmp"}));
}

TEST(RepeatedFaultTest, TheMinuteRunsFromTheDumpAndAFullTableGivesUpTheOldestPlace) {
    crash::RepeatedFaultFilter filter;
    filter.RememberDump(0x1000, &kCommandGuard, 0);
    // Faults in between without a dump do not push the minute on.
    EXPECT_TRUE(filter.DumpedRecently(0x1000, &kCommandGuard, 50'000));
    EXPECT_FALSE(filter.DumpedRecently(0x1000, &kCommandGuard, 60'000));

    for (int i = 1; i < crash::RepeatedFaultFilter::kPlaces; ++i)
        filter.RememberDump(0x1000 + static_cast<std::uintptr_t>(i), &kCommandGuard, i);
    // One place more than the table holds: the place dumped longest ago goes.
    filter.RememberDump(0x9000, &kDialogGuard, 100);
    EXPECT_TRUE(filter.DumpedRecently(0x9000, &kDialogGuard, 101));
    EXPECT_FALSE(filter.DumpedRecently(0x1000, &kCommandGuard, 101));
    EXPECT_TRUE(filter.DumpedRecently(0x1001, &kCommandGuard, 101));
}

TEST(DumpBudgetTest, TheSettingsMegabytesWithTheDefaultForNone) {
    const struct {
        std::int32_t megabytes;
        std::uint64_t bytes;
    } cases[] = {{0, 64u << 20}, {-5, 64u << 20}, {1, 1u << 20}, {2048, std::uint64_t{2048} << 20}};
    for (const auto& c : cases)
        EXPECT_EQ(crash::DumpBudgetBytesFor(c.megabytes), c.bytes) << c.megabytes;
}

TEST(DumpFileTest, OnlyTheDumpNamingIsKerbosOwn) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"crash.202621957.dmp", true},   {"crash.202621957.12.dmp", true},
        {"crash.report", false},         {"crash.dmp", false},
        {"crash.old.dmp", false},        {"crash.202621957.dmp.bak", false},
        {"crash.202621957..dmp", false}, {"crash.2026.x.dmp", false},
        {"Crash.202621957.dmp", false},  {"notes.txt", false},
        {"crash.202621957.DMP", false},  {"xcrash.202621957.dmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(crash::IsDumpFileName(c.name), c.ours) << c.name;
}

// The names, ages and sizes: modification time and name order differ, so
// that the order taken shows.
struct File {
    const char* name;
    int minutesOld;
    std::size_t size;
};

constexpr std::size_t kDump = 4096;
constexpr const char* kJustWritten = "crash.2026122510436.dmp";

// (<chrono> itself cannot be built with the GBK execution character set.)
void Lay(const test_support::ScratchDir& dir, const File& file) {
    dir.Write(file.name, std::string(file.size, 'x'));
    using Clock = std::filesystem::file_time_type::clock;
    std::filesystem::last_write_time(
        dir / file.name, Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::seconds(60 * file.minutesOld)));
}

TEST(DumpBudgetTest, TheOldestDumpsGoFirstAndNoOtherFileEver) {
    const File files[] = {
        {"crash.2026111111111.dmp", 40, kDump},
        {"crash.202621957.dmp", 30, kDump},
        {"crash.202621957.2.dmp", 20, kDump},
        {"crash.2026101101.dmp", 10, kDump},
        {kJustWritten, 0, kDump},
        // Not kerbo's dumps: neither counted nor removed, however old.
        {"crash.report", 50, 64 * kDump},
        {"crash.old.dmp", 60, kDump},
        {"notes.txt", 60, kDump},
    };
    const Names foreign = {"crash.old.dmp", "crash.report", "notes.txt", "crash.9.dmp"};
    const struct {
        std::uint64_t budget;
        Names dumpsLeft;
    } cases[] = {
        {100 * kDump,
         {"crash.2026101101.dmp", "crash.2026111111111.dmp", "crash.202621957.2.dmp",
          "crash.202621957.dmp", kJustWritten}},
        {5 * kDump,
         {"crash.2026101101.dmp", "crash.2026111111111.dmp", "crash.202621957.2.dmp",
          "crash.202621957.dmp", kJustWritten}},
        {3 * kDump, {"crash.2026101101.dmp", "crash.202621957.2.dmp", kJustWritten}},
        {2 * kDump + 1, {"crash.2026101101.dmp", kJustWritten}},
        // The dump just written stays, even alone over the budget.
        {1, {kJustWritten}},
    };
    for (const auto& c : cases) {
        test_support::ScratchDir dir;
        for (const File& file : files) Lay(dir, file);
        // A directory under a dump's name is no dump either.
        std::filesystem::create_directory(dir / "crash.9.dmp");
        crash::KeepDumpsWithinBudget(dir.path().c_str(), c.budget, kJustWritten);
        Names expected = c.dumpsLeft;
        expected.insert(expected.end(), foreign.begin(), foreign.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.Names(), expected) << c.budget;
    }
}

}  // namespace
}  // namespace kerbo::testing
