// The Windows fault path for real: access violations and integer divisions
// by zero inside guarded work, the verdict of the filter installed before
// the plugin's, and the module lookup the report relies on.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "crash/crash_reporter.h"
#include "crash/dump_file.h"
#include "crash/report_file.h"
#include "fault/fault_signals.h"
#include "fault/module_lookup.h"
#include "host/fault_guard.h"
#include "scratch_dir.h"
#include "support/log_capture.h"

namespace kerbo {
namespace {

// ServerFilter returns this value. EXCEPTION_EXECUTE_HANDLER ends the guarded work at the handler,
// EXCEPTION_CONTINUE_EXECUTION resumes it. SetUp puts the first back, so a test that wants the
// other sets it in its own body.
LONG nextVerdict = EXCEPTION_EXECUTE_HANDLER;
int filterCalls = 0;

// Stands in for the server's filter, installed before the plugin's.
LONG WINAPI ServerFilter(EXCEPTION_POINTERS*) {
    ++filterCalls;
    return nextVerdict;
}

// Kept out of line so that it has a frame of its own: a test looks for this function's name in the
// report. The volatile access keeps the compiler from dropping the store.
__attribute__((noinline)) int WriteThroughNull() {
    *static_cast<volatile int*>(nullptr) = 1;
    return 5;
}

// Volatile, so the quotient can't be worked out at compile time and the processor really divides
// by zero.
volatile int zero = 0;
__attribute__((noinline)) int DivideByZero() { return 100 / zero; }

// Gives full paths, which TearDown can remove as they are. A dump directory that can't be opened
// counts as an empty one: the error code keeps the iterator's constructor from throwing.
std::set<std::string> DumpNames() {
    char directory[fault::kModulePathSize + 8];
    crash::DumpDirectoryFor(fault::ExecutablePath(), directory, sizeof directory);
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
        names.insert(entry.path().string());
    return names;
}

class StructuredExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reporter has to come off first and go on again last, so that ServerFilter is the
        // filter it finds already installed and asks for the verdict.
        crash::UninstallCrashReporter();
        previous_ = SetUnhandledExceptionFilter(ServerFilter);
        crash::InstallCrashReporter();
        crash::SetReportFileName(dir_ / "crash.report");
        // Dumps that were there before the test are remembered, so that TearDown deletes only the
        // new ones and a test can count what it added.
        dumpsBefore_ = DumpNames();
        logCapture_.emplace([this](const std::string& line) { log_.push_back(line); });
        nextVerdict = EXCEPTION_EXECUTE_HANDLER;
        filterCalls = 0;
    }
    // Undoes SetUp in the same manner: with the reporter off, the old filter goes back, and the
    // reporter is then installed on top of it.
    void TearDown() override {
        logCapture_.reset();
        crash::UninstallCrashReporter();
        SetUnhandledExceptionFilter(previous_);
        crash::InstallCrashReporter();
        std::error_code ignored;
        for (const std::string& dump : DumpNames())
            if (dumpsBefore_.count(dump) == 0) std::filesystem::remove(dump, ignored);
    }
    // Counts the headings in the report file. Reports are appended to one file, so the number
    // grows over a test.
    int Reports() const {
        const std::string text = dir_.Read("crash.report");
        int count = 0;
        for (std::size_t at = text.find("Crash Report Module"); at != std::string::npos;
             at = text.find("Crash Report Module", at + 1))
            ++count;
        return count;
    }

    test_support::ScratchDir dir_;
    std::vector<std::string> log_;
    // Optional, so that the capture starts in SetUp and ends in TearDown. Its callback writes to
    // log_, which is declared earlier and so outlives it.
    std::optional<test_support::LogCapture> logCapture_;
    std::set<std::string> dumpsBefore_;
    LPTOP_LEVEL_EXCEPTION_FILTER previous_ = nullptr;
};

struct GuardCase {
    const char* name;
    const host::FaultGuard* guard;
    int (*work)();
    const char* code;
};

// Five guards with two faults each make ten reports, ten filter calls and ten dumps.
TEST_F(StructuredExceptionTest, EveryGuardHandlesAccessViolationsAndDivisionsByZero) {
    const host::FaultGuard* guards[] = {&host::kDisconnectGuard, &host::kCommandTextGuard,
                                        &host::kRaceCheckpointGuard, &host::kDialogResponseGuard,
                                        &host::kMissionStatsGuard};
    int expectedReports = 0;
    for (const host::FaultGuard* guard : guards) {
        for (const GuardCase& c :
             {GuardCase{"access violation", guard, WriteThroughNull, "C0000005 ACCESS_VIOLATION"},
              GuardCase{"division by zero", guard, DivideByZero, "C0000094 INT_DIVIDE_BY_ZERO"}}) {
            SCOPED_TRACE(std::string(guard->name) + ": " + c.name);
            // The log starts afresh for each fault, while the report file keeps growing: the first
            // case expects one report, the last one ten.
            log_.clear();
            const int result = host::RunGuarded(*guard, 1, [&] { return c.work(); });
            EXPECT_EQ(result, guard->resultAfterFault);
            // The mark of a guarded call must be gone even though the work never returned
            // normally.
            EXPECT_FALSE(fault::InGuardedCall());
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_NE(log_[0].find(guard->name), std::string::npos);
            EXPECT_EQ(Reports(), ++expectedReports);
            EXPECT_NE(dir_.Read("crash.report").rfind(std::string("Exception code: ") + c.code),
                      std::string::npos);
        }
    }
    EXPECT_EQ(filterCalls, expectedReports);  // the server's filter gave each verdict
    const std::string report = dir_.Read("crash.report");
    EXPECT_NE(report.find("/* This isn't a crash, it's the exception a player raised. */\n"),
              std::string::npos);
    EXPECT_NE(report.find("WriteThroughNull"), std::string::npos);
    EXPECT_NE(report.find("structured_exception_test.cpp: line "), std::string::npos);
    // One new file per fault also means that dumps written in quick succession don't overwrite
    // each other.
    EXPECT_EQ(DumpNames().size(), dumpsBefore_.size() + static_cast<std::size_t>(expectedReports));
}

TEST_F(StructuredExceptionTest, ContinueExecutionResumesTheWork) {
    nextVerdict = EXCEPTION_CONTINUE_EXECUTION;
    // A continuable exception resumes after the raise; the code has no name
    // of its own and the system no text for it.
    const int result = host::RunGuarded(host::kCommandTextGuard, 1, [] {
        // Flags of 0 make the exception continuable. Resuming after an access violation would
        // instead run the same faulting store again.
        RaiseException(0xC0DE0001u, 0, 0, nullptr);
        return 7;
    });
    EXPECT_EQ(result, 7);
    // The report is written whatever the verdict, but work that resumes has not failed, so no
    // fault is logged.
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(Reports(), 1);
    EXPECT_NE(dir_.Read("crash.report").find("Exception code: C0DE0001 \n"), std::string::npos);
}

TEST_F(StructuredExceptionTest, SoftwareExceptionsAreNoFaultOfAGuard) {
    // A C++ exception passes the guard untouched (no report, no verdict).
    const int result = host::RunGuarded(host::kCommandTextGuard, 1, [] {
        try {
            throw std::runtime_error("caught inside");
        } catch (const std::exception&) {
            return 4;
        }
    });
    EXPECT_EQ(result, 4);
    EXPECT_EQ(filterCalls, 0);
    // Setting the report's name in SetUp doesn't create the file; only a report does.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "crash.report"));
}

TEST(ModuleLookupTest, OnlyMappedImagesAreFoundAndTheirSectionsNumberedFromOne) {
    fault::ModuleAddress where{};
    EXPECT_FALSE(fault::LookUpModule(0, &where));
    EXPECT_EQ(where.path[0], '\0');
    // Heap and stack are readable memory but belong to no module, so a valid address alone must
    // not be enough.
    std::vector<char> heap(64);
    EXPECT_FALSE(fault::LookUpModule(reinterpret_cast<std::uintptr_t>(heap.data()), &where));
    int local = 0;
    EXPECT_FALSE(fault::LookUpModule(reinterpret_cast<std::uintptr_t>(&local), &where));

    ASSERT_TRUE(fault::LookUpModule(reinterpret_cast<std::uintptr_t>(&DivideByZero), &where));
    EXPECT_TRUE(where.inSection);
    EXPECT_EQ(where.section, 1u);  // .text
    EXPECT_STREQ(fault::FileNameOf(where.path), "kerbo-unit.exe");

    // The executable's module handle is its base address, where the headers lie. The same struct
    // is used again, so the lookup must overwrite the section 1 left by the call before.
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    ASSERT_TRUE(fault::LookUpModule(base, &where));  // the headers: in no section
    EXPECT_FALSE(where.inSection);
    EXPECT_EQ(where.section, 0u);
}

TEST(ExceptionCodeTextTest, UnknownCodesGetTheSystemsTextOrNothing) {
    // Windows' NTDLL.DLL has a text for this one (Wine's has no message
    // table at all): whatever comes back fits the 512-byte buffer.
    EXPECT_LT(std::strlen(fault::ExceptionCodeText(0xC0000135u)), 512u);
    // No text means an empty string, not a null pointer, which this comparison would refuse.
    EXPECT_STREQ(fault::ExceptionCodeText(0xC0DE0001u), "");
}

TEST(ReportFileNameTest, TheExecutablesExtensionBecomesRpt) {
    // The directory's own dot is the trap: with no extension on the file, cutting at the last dot
    // of the whole path would give "C:\srv.RPT".
    EXPECT_EQ(crash::ReportFileNameFor("C:\\srv.d\\server.exe"), "C:\\srv.d\\server.RPT");
    EXPECT_EQ(crash::ReportFileNameFor("C:\\srv.d\\server"), "C:\\srv.d\\server.RPT");
}

}  // namespace
}  // namespace kerbo
