// The crash reporter: its file names, and real faults raised inside guarded
// work (the report, then message, kick and log line; two threads at once).
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crash/crash_reporter.h"
#include "crash/dump_file.h"
#include "crash/exception_names.h"
#include "crash/report_file.h"
#include "fake_server.h"
#include "fault/module_lookup.h"
#include "host/fault_guard.h"
#include "host/natives.h"
#include "scratch_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kerbo::testing {
namespace {

using abi::cell;

// A real access violation, written out so no sanitizer or optimiser
// changes it.
__attribute__((noinline)) void DivideByZeroInTest() {
    // Divides EDX:EAX by ECX, here 1 by 0. EDX is cleared because divl takes it as the high half
    // of the dividend.
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\txorl %%edx, %%edx\n\tdivl %%ecx"
                 :
                 :
                 : "eax", "ecx", "edx", "cc");
}
// The kernel turns int3 into SIGTRAP and ud2 into SIGILL.
__attribute__((noinline)) void BreakpointInTest() { asm volatile("int3"); }
__attribute__((noinline)) void IllegalInstructionInTest() { asm volatile("ud2"); }
// The signal is sent by software, so no instruction faulted and its details name no arithmetic
// cause.
__attribute__((noinline)) void SentFloatingPointSignalInTest() { raise(SIGFPE); }

__attribute__((noinline)) void WriteThroughNullPointerInTest() {
    // The pointer itself is volatile, so the compiler has to load it and cannot conclude that it
    // is null. The store is in assembly for the same reason: a plain write through a known null
    // pointer could be dropped or replaced by another trap.
    int* volatile target = nullptr;
    int* const address = target;
    asm volatile("movl $0, (%0)" : : "r"(address) : "memory");
}

// What the abandoned frames had allocated is lost by design (nothing the
// guarded work did is undone): not a leak to report.
struct AbandonedWorkMayLeak {
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer ignores what this thread allocates while the object lives, so it has to be
    // declared before the guarded work. In a build without AddressSanitizer the struct is empty,
    // which is why its variables are marked as possibly unused.
    AbandonedWorkMayLeak() { __lsan_disable(); }
    ~AbandonedWorkMayLeak() { __lsan_enable(); }
#endif
};

// Reports and dumps of the faults a test raises go to its own directory.
struct CrashFiles {
    // Members are destroyed after the destructor's body has run, so the reporter is pointed
    // elsewhere before the directory object goes.
    test_support::ScratchDir dir;
    // The report name and the dump directory are settings of the whole process. Two of these
    // objects must not overlap, or the end of one would redirect the other's files.
    CrashFiles() {
        crash::SetReportFileName(dir / "crash.report");
        crash::SetDumpDirectory((dir / "Dump").c_str());
    }
    ~CrashFiles() {
        crash::SetReportFileName("crash.report");
        // The executable's name is replaced by "Dump", which may be the longer of the two; the
        // extra bytes leave room for that.
        char executables[fault::kModulePathSize + 8];
        crash::DumpDirectoryFor(fault::ExecutablePath(), executables, sizeof executables);
        crash::SetDumpDirectory(executables);
    }
    std::string report() const { return dir.Read("crash.report"); }
    std::vector<std::string> dumps() const {
        std::vector<std::string> names;
        // With an error code the iterator of a missing directory is simply at its end. A test that
        // produced no dump therefore gets an empty list, not an exception.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "Dump", ignored))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Appears once in each report, so counting it counts the reports.
constexpr const char* kTitle = "// Tovrik's Race System Server Crash Report Module\n";
constexpr const char* kPlayerRaised =
    "/* This isn't a crash, it's the exception a player raised. */\n";

TEST(ReportFileNameTest, TheExecutablesExtensionBecomesRptAndNeverTheExecutableItself) {
    // The extensions of three or more characters are replaced, while the two characters of ".ab"
    // count as part of the name and ".RPT" is added after them. The dot in "run.d1" belongs to a
    // directory and must not be taken for the start of an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/game/server.exe", "/srv/game/server.RPT"},
        {"/srv/game/server.longext", "/srv/game/server.RPT"},
        {"/srv/game/samp03svr", "/srv/game/samp03svr.RPT"},
        {"/srv/game/server.ab", "/srv/game/server.ab.RPT"},
        {"/tmp/run.d1/kerbo-host", "/tmp/run.d1/kerbo-host.RPT"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(crash::ReportFileNameFor(path), name) << path;
}

TEST(DumpFileTest, NamesHaveNoLeadingZerosAndATakenNameGetsACounter) {
    char name[64];
    // Year, month, day, hour, minute and second are joined without padding: 2012, 12, 4, 23, 16
    // and 8 give 201212423168. A counter of 1 is not shown, while 3 adds ".3" before the
    // extension.
    crash::DumpFileName({2012, 12, 4, 23, 16, 8, 0}, 1, name, sizeof name);
    EXPECT_STREQ(name, "crash.201212423168.dmp");
    crash::DumpFileName({2026, 2, 1, 9, 5, 7, 0}, 1, name, sizeof name);
    EXPECT_STREQ(name, "crash.202621957.dmp");
    crash::DumpFileName({2012, 12, 4, 23, 16, 8, 0}, 3, name, sizeof name);
    EXPECT_STREQ(name, "crash.201212423168.3.dmp");
    char directory[64];
    crash::DumpDirectoryFor("/srv/game/server", directory, sizeof directory);
    EXPECT_STREQ(directory, "/srv/game/Dump");

    // 1 November and 11 January at 11:11:11 share a name, as do two faults
    // in one second: neither dump replaces the other.
    test_support::ScratchDir dir;
    // Everything but the signal is zero, the registers included, so the dump has to succeed
    // without a usable stack pointer.
    fault::FaultEvent fault{};
    fault.signal = 11;
    const std::string dumps = dir / "Dump";
    ASSERT_TRUE(crash::WriteDumpInto(dumps.c_str(), fault, {2026, 11, 1, 11, 11, 11, 0}));
    ASSERT_TRUE(crash::WriteDumpInto(dumps.c_str(), fault, {2026, 1, 11, 11, 11, 11, 0}));
    // The last field differs (500 against 0) but is not part of the name, so this dump still
    // collides and gets counter 3.
    ASSERT_TRUE(crash::WriteDumpInto(dumps.c_str(), fault, {2026, 1, 11, 11, 11, 11, 500}));
    EXPECT_TRUE(std::filesystem::exists(dumps + "/crash.2026111111111.dmp"));
    EXPECT_TRUE(std::filesystem::exists(dumps + "/crash.2026111111111.2.dmp"));
    EXPECT_TRUE(std::filesystem::exists(dumps + "/crash.2026111111111.3.dmp"));
}

TEST(ExceptionNamesTest, KnownCodesHaveTheirNamesOthersNone) {
    EXPECT_STREQ(crash::ExceptionName(0xC0000005u), "ACCESS_VIOLATION");
    EXPECT_STREQ(crash::ExceptionName(0xC0000094u), "INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(crash::ExceptionName(0xC00000FDu), "STACK_OVERFLOW");
    EXPECT_STREQ(crash::ExceptionName(0x80000003u), "BREAKPOINT");
    // A code without a name gives a null pointer and no substitute text, so a caller has to test
    // the result before printing it.
    EXPECT_EQ(crash::ExceptionName(0xC0000001u), nullptr);
    EXPECT_EQ(crash::ExceptionName(0), nullptr);
}

void* HandlerOf(int signal) {
    // A null new action makes sigaction only report the current one. The two handler members may
    // share storage, and SA_SIGINFO tells which of them is in use.
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                               : reinterpret_cast<void*>(action.sa_handler);
}

TEST(CrashReporterTest, UninstallingPutsTheEarlierHandlersBackAndInstallingKeepsThem) {
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
    std::vector<void*> ours;
    // The reporter must already be installed when the test starts, since these handlers are taken
    // as its own. The test ends with it installed again, as the guarded faults of the other tests
    // need it.
    for (const int signal : signals) ours.push_back(HandlerOf(signal));
    crash::UninstallCrashReporter();
    std::vector<void*> earlier;
    for (const int signal : signals) earlier.push_back(HandlerOf(signal));
    crash::InstallCrashReporter();
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Without this check an uninstall that did nothing would pass, because the handlers would
        // also be equal afterwards.
        EXPECT_NE(earlier[i], ours[i]) << signals[i];
        EXPECT_EQ(HandlerOf(signals[i]), ours[i]) << signals[i];
    }
}

TEST(GuardedFaultTest, ARealFaultInANativeIsReportedBeforeTheMessageKickAndLogLine) {
    [[maybe_unused]] const AbandonedWorkMayLeak abandoned;
    FakeServer server;
    CrashFiles files;
    // Counts down over the calls of the native. The guarded call finds 1 and faults; the guard's
    // own message is the second call, finds 0 and records its text together with the report as it
    // stands at that moment.
    int faults = 1;
    std::string reportAtMessage;
    std::vector<std::string> texts;
    server.OnNative(host::NativeId::SendClientMessage, [&](abi::Amx* amx, const cell* params) {
        if (faults-- > 0) WriteThroughNullPointerInTest();
        reportAtMessage = files.report();
        // In a native's parameter array element 0 holds the size of the arguments, so the text,
        // the third argument, is element 3.
        texts.push_back(FakeServer::TextAt(amx, params[3]));
        return 1;
    });
    const cell heapBefore = server.amx()->hea;
    // The work would return 1 if it ran to its end, so a result of 0 shows that the guard answered
    // in its place.
    const int result = host::RunGuarded(host::kCommandTextGuard, 7, [] {
        natives::SendClientMessage(7, "a text the abandoned call left on the script heap");
        return 1;
    });
    EXPECT_EQ(result, 0);
    // The abandoned work never returned, so the guard itself has to clear the mark of being inside
    // a guarded call.
    EXPECT_FALSE(fault::InGuardedCall());
    // The abandoned native call never released its text: the guard did.
    EXPECT_EQ(server.amx()->hea, heapBefore);

    const std::string report = files.report();
    EXPECT_EQ(Count(report, kTitle), 1);
    EXPECT_EQ(Count(report, kPlayerRaised), 1);
    EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION\n"), std::string::npos);
    EXPECT_NE(report.find("WriteThroughNullPointerInTest"), std::string::npos);
    EXPECT_NE(report.find("posix_crash_reporter_test.cpp: line "), std::string::npos);
    // Equality shows both that the report was complete before the message was sent and that
    // nothing was added to it afterwards.
    EXPECT_EQ(reportAtMessage, report);
    EXPECT_EQ(texts, std::vector<std::string>{
                         "{00EEEE} [赛车] 系统检测到您的游戏状态不正常, 请重新连接服务器."});
    ASSERT_EQ(server.CallsOf("Kick").size(), 1u);
    EXPECT_EQ(server.log,
              std::vector<std::string>{
                  "Exception raised at n_OnPlayerCommandText (line: 113) in callback."});
    EXPECT_EQ(files.dumps().size(), 1u);
}

TEST(GuardedFaultTest, EachKindOfFaultShowsItsCodeAndName) {
    struct Case {
        void (*raise)();
        const char* code;
    };
    const Case cases[] = {
        {WriteThroughNullPointerInTest, "Exception code: C0000005 ACCESS_VIOLATION\n"},
        {DivideByZeroInTest, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\n"},
        {BreakpointInTest, "Exception code: 80000003 BREAKPOINT\n"},
        {IllegalInstructionInTest, "Exception code: C000001D ILLEGAL_INSTRUCTION\n"},
        // No exception code fits a sent signal: its number and the system's text.
        {SentFloatingPointSignalInTest, "Exception code: 00000008 Floating point exception\n"},
    };
    for (const Case& c : cases) {
        // A fresh set of files for each case keeps the reports apart, so the title count of 1
        // holds for every fault.
        CrashFiles files;
        void (*const raiseFault)() = c.raise;
        const int result = host::RunGuarded(host::kMissionStatsGuard, 0, [raiseFault] {
            raiseFault();
            return 1;
        });
        EXPECT_EQ(result, 0) << c.code;
        const std::string report = files.report();
        EXPECT_EQ(Count(report, kTitle), 1) << c.code;
        EXPECT_NE(report.find(c.code), std::string::npos) << report.substr(0, 400);
    }
}

// The line beginnings of one report, in order, up to its call stack.
std::vector<std::string> ReportHead() {
    // Each entry is compared as the beginning of a line. An empty entry therefore matches any line
    // and only keeps its place in the order; it does not prove that the line is blank.
    std::vector<std::string> head = {"",
                                     "",
                                     "//=====",
                                     "// Tovrik's",
                                     "//=====",
                                     "/* This isn't",
                                     "Exception occured time: ",
                                     "Exception code: C0000005 ",
                                     "Fault address:  ",
                                     "",
                                     "Registers:"};
    // The register names follow the pointer size: "AX:" becomes "RAX:" in a 64-bit build and
    // "EAX:" in a 32-bit one.
    const bool wide = sizeof(void*) == 8;
    for (const char* r : {"AX:", "BX:", "CX:", "DX:", "SI:", "DI:"})
        head.push_back(std::string(wide ? "R" : "E") + r);
    head.push_back(wide ? "CS:RIP:" : "CS:EIP:");
    head.push_back(wide ? "SS:RSP:" : "SS:ESP:");
    head.insert(head.end(), {"DS:", "Flags:", "", "Call stack:", "Address "});
    return head;
}

TEST(GuardedFaultTest, TwoFaultsAtOnceOnTwoThreadsWriteTwoWholeReports) {
    CrashFiles files;
    std::atomic<int> ready{0};
    std::atomic<int> handled{0};
    // Two guards, so that the one place is two and each fault has its dump.
    auto work = [&](const host::FaultGuard& guard) {
        // Each thread announces itself and spins until both have arrived, so that the two faults
        // come as close together as possible.
        ++ready;
        while (ready.load() < 2) {
        }
        host::RunGuarded(guard, 0, [] {
            WriteThroughNullPointerInTest();
            return 0;
        });
        // Reached only if RunGuarded returns after the fault, so a count of 2 shows that both
        // threads survived.
        ++handled;
    };
    // std::thread copies its arguments; std::cref passes the guard objects themselves.
    std::thread first(work, std::cref(host::kMissionStatsGuard));
    std::thread second(work, std::cref(host::kDisconnectGuard));
    first.join();
    second.join();
    EXPECT_EQ(handled.load(), 2);

    std::vector<std::string> lines;
    std::istringstream in(files.report());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> head = ReportHead();
    int reports = 0;
    std::size_t i = 0;
    // Each turn consumes one report: the lines of its head, then its call stack up to an empty
    // line or the end. That empty line is not skipped here, because it is matched by the first
    // entry of the next head. Reports mixed into each other would put a line where the head
    // expects another.
    while (i < lines.size()) {
        for (const std::string& start : head) {
            ASSERT_LT(i, lines.size());
            ASSERT_TRUE(lines[i].starts_with(start))
                << "report " << reports << " line " << i << ": " << lines[i];
            ++i;
        }
        int frames = 0;
        while (i < lines.size() && !lines[i].empty()) {
            // getline removes only the line feed, so the carriage return that ends a call stack
            // line is still there.
            EXPECT_TRUE(lines[i].ends_with("\r")) << lines[i];
            ++frames;
            ++i;
        }
        EXPECT_GT(frames, 0);
        ++reports;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(files.dumps().size(), 2u);
}

// Deeper than any stack: the limit only keeps the compiler from calling the
// recursion endless.
volatile int recursionLimit = 1 << 30;

__attribute__((noinline)) int RecurseDeeply(volatile int* depth) {
    // The volatile array makes every level take at least 256 bytes of stack. The limit of 2^30
    // levels would need 256 GiB, so the stack runs out long before it is reached.
    volatile char frame[256];
    frame[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth > recursionLimit) return 0;
    // Adding frame[0] after the call leaves work to do on return, so the compiler cannot turn the
    // recursion into a loop that uses no further stack.
    return RecurseDeeply(depth) + frame[0];
}

TEST(GuardedFaultTest, AStackOverflowIsReportedFromTheAlternateStack) {
    CrashFiles files;
    volatile int depth = 0;
    // The fault leaves no room on the thread's own stack, so a handler running there would fault
    // again.
    const int result =
        host::RunGuarded(host::kMissionStatsGuard, 0, [&depth] { return RecurseDeeply(&depth); });
    EXPECT_EQ(result, 0);
    const std::string report = files.report();
    EXPECT_EQ(Count(report, kTitle), 1);
    EXPECT_NE(report.find("Exception code: C00000FD STACK_OVERFLOW\n"), std::string::npos)
        << report.substr(0, 400);
}

TEST(GuardedFaultTest, AFaultRepeatedAtOnePlaceIsReportedEachTimeButDumpedOnce) {
    [[maybe_unused]] const AbandonedWorkMayLeak abandoned;
    CrashFiles files;
    // Both calls with the same guard run the same inner lambda, so the faulting code and the guard
    // are identical. Only the guard changes in the third call.
    auto faultUnder = [](const host::FaultGuard& guard) {
        host::RunGuarded(guard, 0, [] {
            WriteThroughNullPointerInTest();
            return 0;
        });
    };
    faultUnder(host::kMissionStatsGuard);
    faultUnder(host::kMissionStatsGuard);
    EXPECT_EQ(Count(files.report(), kTitle), 2);
    EXPECT_EQ(files.dumps().size(), 1u);
    // The same code under another callback is another place.
    faultUnder(host::kDisconnectGuard);
    EXPECT_EQ(Count(files.report(), kTitle), 3);
    EXPECT_EQ(files.dumps().size(), 2u);
}

// The threads of a dump: each one's id and the size of its stack memory.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ThreadStacks(const std::string& dump) {
    // Offsets need not be aligned, hence the copy. A read past the end gives 0, so a dump that was
    // cut short yields an empty list or zero entries.
    const auto u32 = [&dump](std::size_t at) {
        std::uint32_t value = 0;
        if (at + sizeof value <= dump.size()) std::memcpy(&value, dump.data() + at, sizeof value);
        return value;
    };
    // The thread list is the third stream of the directory.
    const std::uint32_t threadList = u32(u32(12) + 2 * 12 + 8);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> threads;
    for (std::uint32_t i = 0; i < u32(threadList); ++i) {
        // A 4-byte count comes before the 48-byte thread entries. Each starts with the thread id
        // and has the size of its stack memory at byte 32.
        const std::uint32_t entry = threadList + 4 + 48 * i;
        threads.emplace_back(u32(entry), u32(entry + 32));
    }
    return threads;
}

std::int64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication, so the product is 64 bits wide even where time_t
    // is not. A time of 1 s and 500,000,000 ns gives 1500.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Without a report to write the dump comes at once, while a thread that
// was working is still on the processor, which shows no stack pointer: the
// dump waits until it blocks (as a save does at its write).
TEST(GuardedFaultTest, WithTheReportUnwritableTheDumpStillHoldsEveryThreadsStack) {
    [[maybe_unused]] const AbandonedWorkMayLeak abandoned;
    CrashFiles files;
    // A directory under the report's name cannot be opened for writing, so the report fails
    // whatever rights the test runs with.
    std::filesystem::create_directory(files.dir / "crash.report");
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::atomic<long> workerId{0};
    std::thread worker([&] {
        const std::int64_t started = MonotonicMilliseconds();
        // Publishing the id releases the main thread, which then faults while the worker is still
        // in its 30 ms loop.
        workerId = static_cast<long>(gettid());
        // 30 ms on the processor (the clock is read without a system call).
        while (MonotonicMilliseconds() < started + 30) {
        }
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so the worker does not hang if done was set
        // first.
        changed.wait(lock, [&] { return done; });
    });
    while (workerId.load() == 0) {
    }
    host::RunGuarded(host::kMissionStatsGuard, 0, [] {
        WriteThroughNullPointerInTest();
        return 0;
    });
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    worker.join();

    EXPECT_TRUE(std::filesystem::is_directory(files.dir / "crash.report"));
    const std::vector<std::string> dumps = files.dumps();
    // Has to stop the test on failure, because the next line uses the first name.
    ASSERT_EQ(dumps.size(), 1u);
    const auto threads = ThreadStacks(files.dir.Read("Dump/" + dumps[0]));
    bool workerListed = false;
    for (const auto& [id, stackSize] : threads) {
        // Holds for the faulting thread as well as for the worker.
        EXPECT_GT(stackSize, 0u) << "thread " << id;
        workerListed = workerListed || id == static_cast<std::uint32_t>(workerId.load());
    }
    EXPECT_TRUE(workerListed);
}

}  // namespace
}  // namespace kerbo::testing
