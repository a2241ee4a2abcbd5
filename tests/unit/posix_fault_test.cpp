// The fault toolkit on Linux: signal-safe formatting, the checked memory
// reads, the module lookup, the debug information reader, the stack walk and
// the minidump writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "fault/debug_info.h"
#include "fault/elf_file.h"
#include "fault/minidump_file.h"
#include "fault/minidump_writer.h"
#include "fault/module_lookup.h"
#include "fault/safe_format.h"
#include "fault/safe_memory.h"
#include "fault/stack_walk.h"
#include "scratch_dir.h"

namespace kerbo::testing {
namespace {

using fault::SafeFormat;

// The buffer holds 63 characters and the terminator, so a longer expected text would be cut here
// and never compare equal.
std::string Formatted(const char* format, auto... args) {
    char out[64];
    SafeFormat(out, sizeof out, format, args...);
    return out;
}

TEST(SafeFormatTest, FormatsLikePrintfForTheDirectivesItKnows) {
    EXPECT_EQ(Formatted("%08X", 0xC0000005u), "C0000005");
    EXPECT_EQ(Formatted("%08X", 0x1Au), "0000001A");
    EXPECT_EQ(Formatted("%02X:%08X", 14u, 0x4640u), "0E:00004640");
    EXPECT_EQ(Formatted("%016llX", 0x7FFD9C641FB0ull), "00007FFD9C641FB0");
    EXPECT_EQ(Formatted("%04d-%02d-%02d", 2026, 1, 9), "2026-01-09");
    // The width is a minimum: 7 is padded to "07", while 521 keeps all its digits.
    EXPECT_EQ(Formatted("%02d|%02d", 7, 521), "07|521");
    EXPECT_EQ(Formatted("%d %d", -42, 0), "-42 0");
    EXPECT_EQ(Formatted("%u %x", 4294967295u, 255u), "4294967295 ff");
    EXPECT_EQ(Formatted("[%s] [%5s] [%-5s]", "ab", "ab", "ab"), "[ab] [   ab] [ab   ]");
    EXPECT_EQ(Formatted("%zu%%", std::size_t{100}), "100%");
    // An unknown directive is copied to the output as it stands.
    EXPECT_EQ(Formatted("%q"), "%q");
}

TEST(SafeFormatTest, CutsToTheBufferAndAlwaysEndsTheText) {
    char out[8];
    // The result is the number of characters stored, 7 in a buffer of 8, and not the 10 the whole
    // text would have needed, as snprintf would return.
    EXPECT_EQ(SafeFormat(out, sizeof out, "%s", "0123456789"), 7u);
    EXPECT_STREQ(out, "0123456");
    // The size includes the terminator, so 4 leaves room for three characters.
    EXPECT_EQ(fault::SafeCopy(out, 4, "abcdef"), 3u);
    EXPECT_STREQ(out, "abc");
}

TEST(SafeMemoryTest, ReadsOnlyWhatIsMapped) {
    const std::uint32_t value = 0x12345678;
    std::uint32_t copy = 0;
    EXPECT_TRUE(fault::ReadMemory(reinterpret_cast<std::uintptr_t>(&value), &copy, sizeof copy));
    EXPECT_EQ(copy, value);
    // Addresses 0 and 16 lie in the first page, which is normally left unmapped. The read has to
    // answer false where a plain load would fault.
    EXPECT_FALSE(fault::ReadMemory(0, &copy, sizeof copy));
    EXPECT_FALSE(fault::ReadMemory(16, &copy, sizeof copy));
    const long page = sysconf(_SC_PAGESIZE);
    // Mapping a page and releasing it again gives an address that was valid a moment ago and is
    // now unmapped. Nothing may map memory between the release and the read, or the page could be
    // in use again.
    void* mapped = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    munmap(mapped, static_cast<std::size_t>(page));
    EXPECT_FALSE(fault::ReadMemory(reinterpret_cast<std::uintptr_t>(mapped), &copy, 4));
}

// A function whose first instruction belongs to the line below.
constexpr unsigned kMarkerLine = __LINE__ + 1;
// Has to stay directly below the constant and on a single line, or kMarkerLine no longer names the
// line of its first instruction. Without noinline the calls could be merged into other code.
__attribute__((noinline)) int MarkerFunction(int x) { return x * 3 + 1; }

std::uintptr_t MarkerAddress() { return reinterpret_cast<std::uintptr_t>(&MarkerFunction); }

TEST(ModuleLookupTest, FindsTheImageSectionAndOffsetOfCode) {
    fault::ModuleAddress where{};
    ASSERT_TRUE(fault::LookUpModule(MarkerAddress(), &where));
    // The expected name is that of the test executable, so renaming the build target breaks this
    // check.
    EXPECT_STREQ(fault::FileNameOf(where.path), "kerbo-unit");
    ASSERT_TRUE(where.inSection);
    const fault::ElfFile file(where.path);
    fault::ElfSection text{};
    unsigned textIndex = 0;
    ASSERT_TRUE(file.findSection(".text", &text, &textIndex));
    EXPECT_EQ(where.section, textIndex);
    // The run-time address less the load bias is the address in the file, and that less the
    // section's start is the offset. With a bias of 0x555555554000, code at 0x555555556100 has
    // file address 0x2100; if .text starts at 0x2000, the offset is 0x100.
    EXPECT_EQ(where.offset, where.fileAddress - text.sh_addr);
    EXPECT_EQ(where.fileAddress, MarkerAddress() - where.loadBias);
}

TEST(ModuleLookupTest, AddressesOutsideEveryImageAreNotFound) {
    const int onTheStack = 0;
    // The stack address is mapped and readable but belongs to no image, so being readable must not
    // be enough for a match. The last value lies 64 bytes below the highest address, where
    // careless range arithmetic would wrap.
    const std::uintptr_t addresses[] = {0, 16, 0x1000,
                                        reinterpret_cast<std::uintptr_t>(&onTheStack),
                                        ~static_cast<std::uintptr_t>(0) - 64};
    for (const std::uintptr_t address : addresses) {
        fault::ModuleAddress where{};
        EXPECT_FALSE(fault::LookUpModule(address, &where)) << std::hex << address;
        // A failed lookup leaves an empty path and section 0, which a caller can still print.
        EXPECT_EQ(where.path[0], '\0');
        EXPECT_EQ(where.section, 0u);
    }
}

TEST(DebugInfoTest, NamesTheFunctionAndItsSourceLine) {
    fault::ModuleAddress where{};
    // One byte past the start, so the lookup has to find the function that contains the address
    // and report a displacement of 1.
    ASSERT_TRUE(fault::LookUpModule(MarkerAddress() + 1, &where));
    char name[256];
    std::uintptr_t displacement = 0;
    ASSERT_TRUE(
        fault::FindFunction(where.path, where.fileAddress, name, sizeof name, &displacement));
    // Only a part is compared, since the name may carry its namespace and parameters or be in
    // mangled form.
    EXPECT_NE(std::strstr(name, "MarkerFunction"), nullptr) << name;
    EXPECT_EQ(displacement, 1u);

    char file[64];
    unsigned line = 0;
    // Taking the 1 off again leads back to the first instruction, the one whose line is known.
    ASSERT_TRUE(fault::FindSourceLine(where.path, where.fileAddress - 1, file, sizeof file, &line));
    EXPECT_STREQ(file, "posix_fault_test.cpp");
    EXPECT_EQ(line, kMarkerLine);
}

TEST(DebugInfoTest, CutsLongNamesAndFindsNothingOutsideFunctions) {
    fault::ModuleAddress where{};
    ASSERT_TRUE(fault::LookUpModule(MarkerAddress(), &where));
    char name[8];
    std::uintptr_t displacement = 0;
    ASSERT_TRUE(
        fault::FindFunction(where.path, where.fileAddress, name, sizeof name, &displacement));
    // A name that does not fit is cut to 7 characters and the terminator, and the lookup still
    // succeeds.
    EXPECT_EQ(std::strlen(name), 7u);
    char file[64];
    unsigned line = 0;
    EXPECT_FALSE(
        fault::FindFunction("/nonexistent/module", 0x1000, name, sizeof name, &displacement));
    // File address 0 lies before any code, so no source line covers it.
    EXPECT_FALSE(fault::FindSourceLine(where.path, 0, file, sizeof file, &line));
}

TEST(StackWalkTest, FollowsTheFramePointerChainAndStopsAtItsEnd) {
    // Frames as the compiler lays them: [saved frame pointer, return address].
    alignas(16) std::uintptr_t stack[8] = {};
    // The stack grows downwards, so each saved frame pointer leads to a higher address, where the
    // caller's frame lies.
    stack[0] = reinterpret_cast<std::uintptr_t>(&stack[2]);
    stack[1] = MarkerAddress() + 4;
    stack[2] = reinterpret_cast<std::uintptr_t>(&stack[4]);
    stack[3] = MarkerAddress() + 8;
    stack[4] = 0;  // the outermost frame
    stack[5] = MarkerAddress() + 12;
    fault::CpuRegisters r{};
    r.ip = MarkerAddress();
    r.bp = reinterpret_cast<std::uintptr_t>(&stack[0]);
    r.sp = r.bp;
    fault::StackFrame frames[8];
    // The walk gives the instruction pointer, then the return addresses in stack[1] and stack[3].
    // The saved pointer in stack[4] is 0, so it ends there and the address in stack[5] is not
    // reported: three frames.
    ASSERT_EQ(fault::WalkStack(r, frames, 8), 3);
    EXPECT_EQ(frames[0].pc, MarkerAddress());
    EXPECT_EQ(frames[1].pc, MarkerAddress() + 4);
    EXPECT_EQ(frames[1].frame, reinterpret_cast<std::uintptr_t>(&stack[2]));
    EXPECT_EQ(frames[2].pc, MarkerAddress() + 8);
    // The last argument is the capacity of the array; the walk stops at it although the chain goes
    // on.
    EXPECT_EQ(fault::WalkStack(r, frames, 2), 2);
}

TEST(StackWalkTest, JunkFramesEndTheWalkAndANullCallShowsItsCaller) {
    fault::CpuRegisters junk{};
    junk.ip = MarkerAddress();
    // Nothing can be read at 16, so only the instruction pointer is left to report.
    junk.bp = 16;
    junk.sp = 16;
    fault::StackFrame frames[8];
    EXPECT_EQ(fault::WalkStack(junk, frames, 8), 1);

    // After a call through a null pointer the return address is on top.
    alignas(16) std::uintptr_t stack[4] = {MarkerAddress() + 5, 0, 0, 0};
    fault::CpuRegisters nullCall{};
    // An instruction pointer of 0 is no code, so the walk takes the caller from the word at the
    // stack pointer. The frame pointer of 0 then ends it after two frames.
    nullCall.ip = 0;
    nullCall.sp = reinterpret_cast<std::uintptr_t>(&stack[0]);
    nullCall.bp = 0;
    ASSERT_EQ(fault::WalkStack(nullCall, frames, 8), 2);
    EXPECT_EQ(frames[0].pc, 0u);
    EXPECT_EQ(frames[1].pc, MarkerAddress() + 5);
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The offset need not be aligned, so the value is copied out. All four bytes from at on must
    // lie inside the string.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Writes through a MinidumpFile into a scratch file; the file's verdict.
bool WriteThrough(const std::string& path, auto write) {
    // O_EXCL makes opening fail if the file exists, so each use in one directory needs its own
    // name.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    fault::MinidumpFile file(fd);
    write(file);
    // Failures of the calls made by write show up here as the verdict on the whole file, so it has
    // to be asked for after them and while the descriptor is still open.
    const bool ok = file.Finish();
    close(fd);
    return ok;
}

TEST(MinidumpFileTest, RecordsLieWhereTheirLocationsSayAndReservedRoomIsFilledLater) {
    test_support::ScratchDir dir;
    fault::MinidumpLocation reserved{}, text{}, memory{}, number{};
    const std::uint32_t stackWord = 0xCAFEF00Du;
    ASSERT_TRUE(WriteThrough(dir / "file.dmp", [&](fault::MinidumpFile& file) {
        // Eight bytes at offset 0 are kept for a location, a size and an offset of 4 bytes each,
        // whose values are known only once the text has been appended.
        reserved = file.Reserve(8);
        fault::MinidumpRecord name;
        name.string("ab", 2);
        text = file.Append(name);
        file.AlignTo4();
        memory = file.AppendMemory(reinterpret_cast<std::uintptr_t>(&stackWord), 4);
        // Past the write buffer, so that filling reaches written bytes too.
        file.Reserve(8000);
        fault::MinidumpRecord value;
        value.u32(0x01020304u);
        number = file.Append(value);
        fault::MinidumpRecord pointer;
        pointer.location(text);
        file.Fill(reserved.rva, pointer);
    }));
    const std::string dump = dir.Read("file.dmp");
    EXPECT_EQ(reserved.rva, 0u);
    EXPECT_EQ(text.rva, 8u);
    // A string is a 4-byte length, two bytes per character and a two-byte terminator, 10 bytes for
    // "ab". It runs from 8 to 18, so alignment moves the memory to 20; its 4 bytes and the 8000
    // reserved ones put the number at 8024.
    EXPECT_EQ(text.size, 4u + 2 * 2 + 2);
    EXPECT_EQ(memory.rva, 20u);
    EXPECT_EQ(number.rva, 20u + 4 + 8000);
    ASSERT_EQ(dump.size(), number.rva + 4);
    EXPECT_EQ(U32(dump, 0), text.size);
    EXPECT_EQ(U32(dump, 4), text.rva);
    // The explicit length of 10 is needed because the expected text contains zero bytes.
    EXPECT_EQ(dump.substr(text.rva, text.size), std::string("\x04\0\0\0a\0b\0\0\0", 10));
    EXPECT_EQ(U32(dump, memory.rva), stackWord);
    EXPECT_EQ(U32(dump, number.rva), 0x01020304u);
}

TEST(MinidumpFileTest, UnreadableMemoryIsZerosAndAnOverlongOrMisplacedRecordFailsTheFile) {
    test_support::ScratchDir dir;
    // Memory that cannot be read keeps its place as zeros and does not fail the file, so one bad
    // range does not cost the rest of a dump.
    EXPECT_TRUE(WriteThrough(dir / "zeros.dmp",
                             [](fault::MinidumpFile& file) { file.AppendMemory(16, 8); }));
    EXPECT_EQ(dir.Read("zeros.dmp"), std::string(8, '\0'));

    struct Case {
        const char* name;
        void (*write)(fault::MinidumpFile& file);
    };
    const Case failing[] = {
        {"overlong.dmp",
         [](fault::MinidumpFile& file) {
             fault::MinidumpRecord record;
             // One byte more than a record can hold.
             record.zeros(fault::MinidumpRecord::kCapacity + 1);
             file.Append(record);
         }},
        {"past_the_end.dmp",
         [](fault::MinidumpFile& file) {
             file.Reserve(4);
             fault::MinidumpRecord record;
             // Filling 8 bytes at offset 0 would run past the 4 that exist; Fill may only
             // overwrite what has been reserved or written.
             record.u64(1);
             file.Fill(0, record);
         }},
    };
    for (const Case& c : failing) {
        EXPECT_FALSE(WriteThrough(dir / c.name, c.write)) << c.name;
    }
}

TEST(MinidumpWriterTest, WritesTheStreamsAReaderNeedsAndNeverReplacesAFile) {
    test_support::ScratchDir dir;
    alignas(16) std::uintptr_t stack[64] = {};
    fault::FaultEvent fault{};
    fault.signal = 11;
    fault.signalCode = 1;
    // The writer needs the kernel's thread id, not the pthread handle, as it is compared with the
    // ids of the process's tasks.
    fault.threadId = static_cast<long>(gettid());
    fault.registers.ip = MarkerAddress();
    fault.registers.sp = reinterpret_cast<std::uintptr_t>(&stack[0]);
    fault.registers.bp = fault.registers.sp;
    const std::string path = dir / "crash.dmp";
    ASSERT_TRUE(fault::WriteMinidump(path.c_str(), fault));
    const std::string dump = dir.Read("crash.dmp");
    // The header takes 32 bytes, with the number of streams at byte 8 and the offset of their
    // directory at byte 12.
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    ASSERT_EQ(U32(dump, 8), 5u);
    const std::uint32_t directory = U32(dump, 12);
    std::uint32_t types[5];
    std::uint32_t rvas[5];
    for (int i = 0; i < 5; ++i) {
        types[i] = U32(dump, directory + 12 * i);
        rvas[i] = U32(dump, directory + 12 * i + 8);
        EXPECT_LT(rvas[i], dump.size());
    }
    EXPECT_EQ((std::vector<std::uint32_t>(types, types + 5)),
              (std::vector<std::uint32_t>{7, 6, 3, 5, 4}));
    // Exception: the thread, the signal, its code and the context's size.
    EXPECT_EQ(U32(dump, rvas[1]), static_cast<std::uint32_t>(fault.threadId));
    EXPECT_EQ(U32(dump, rvas[1] + 8), 11u);
    // The sizes of the Windows CONTEXT structure for x64 and x86, which readers of the format
    // expect.
    EXPECT_EQ(U32(dump, rvas[1] + 160), sizeof(void*) == 8 ? 1232u : 716u);
    // One thread whose stack memory holds the fault's stack pointer.
    EXPECT_EQ(U32(dump, rvas[2]), 1u);
    EXPECT_GT(U32(dump, rvas[2] + 4 + 32), 0u);
    // The module list starts with the executable.
    ASSERT_GT(U32(dump, rvas[4]), 1u);
    // After the 4-byte count, a module entry holds its base address, size, checksum and time in 20
    // bytes, followed by the offset of its name.
    const std::uint32_t nameRva = U32(dump, rvas[4] + 4 + 20);
    const std::uint32_t nameBytes = U32(dump, nameRva);
    std::string name;
    // The name is UTF-16 and its length is in bytes, so every second byte is the low half of a
    // character. That is enough for an ASCII path.
    for (std::uint32_t i = 0; i < nameBytes; i += 2) name.push_back(dump[nameRva + 4 + i]);
    EXPECT_TRUE(name.ends_with("/kerbo-unit")) << name;

    EXPECT_FALSE(fault::WriteMinidump(path.c_str(), fault));
    EXPECT_EQ(dir.Read("crash.dmp"), dump);
}

void WaitUntilInSystemCall(long threadId) {
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
    for (int attempt = 0; attempt < 5000; ++attempt) {
        std::ifstream file(path);
        std::string first;
        file >> first;
        // The first word is "running" while the thread is on a processor or ready to run. After
        // 5000 tries about a millisecond apart the function gives up and returns without a sign.
        if (!first.empty() && first != "running") return;
        usleep(1000);
    }
}

TEST(MinidumpWriterTest, ListsEveryThreadWithTheStackOfAWaitingOne) {
    test_support::ScratchDir dir;
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    bool done = false;
    std::uintptr_t local = 0;
    long waiterId = 0;
    std::thread waiter([&] {
        int onItsStack = 0;
        std::unique_lock lock(mutex);
        // Records an address that must later lie inside the stack memory saved for this thread.
        local = reinterpret_cast<std::uintptr_t>(&onItsStack);
        waiterId = static_cast<long>(gettid());
        waiting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting; });
    }
    // The waiter has released the lock, but it is in the kernel (and has a
    // stack pointer to report) only once its task shows a system call.
    { const std::lock_guard lock(mutex); }
    WaitUntilInSystemCall(waiterId);
    alignas(16) std::uintptr_t stack[64] = {};
    fault::FaultEvent fault{};
    fault.signal = 11;
    fault.threadId = static_cast<long>(gettid());
    fault.registers.ip = MarkerAddress();
    fault.registers.sp = reinterpret_cast<std::uintptr_t>(&stack[0]);
    const std::string path = dir / "threads.dmp";
    // The result is only kept here and asserted after the join. A failed assertion returns from
    // the test, and destroying a thread that is still joinable ends the process.
    const bool written = fault::WriteMinidump(path.c_str(), fault);
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    waiter.join();
    ASSERT_TRUE(written);

    const std::string dump = dir.Read("threads.dmp");
    const std::uint32_t threadList = U32(dump, U32(dump, 12) + 2 * 12 + 8);
    const std::uint32_t count = U32(dump, threadList);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(U32(dump, threadList + 4), static_cast<std::uint32_t>(fault.threadId));
    bool found = false;
    // Entry 0 is the faulting thread, checked above, so the search for the waiter starts at 1.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t entry = threadList + 4 + 48 * i;
        if (U32(dump, entry) != static_cast<std::uint32_t>(waiterId)) continue;
        found = true;
        std::uint64_t start = 0;
        // The start of the stack memory is a 64-bit field at byte 24 of the entry, in 32-bit
        // builds too.
        std::memcpy(&start, dump.data() + entry + 24, sizeof start);
        const std::uint32_t size = U32(dump, entry + 32);
        EXPECT_LE(start, local);
        EXPECT_GT(start + size, local);
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kerbo::testing
