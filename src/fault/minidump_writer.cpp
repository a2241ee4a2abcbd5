/*
 * Collects modules and threads into static tables, then writes them out as one minidump.
 * WriteMinidump drives it: it reserves header and directory, runs the five stream writers and
 * fills the directory with the locations they return. A stream whose entries point at later data
 * reserves its room first and fills it once the offsets are known. WriteThreadList must run before
 * the exception and memory lists, which take their context and stack locations from `threads`. The
 * tables are shared by the whole process, so one dump must end before another starts.
 */
#include "fault/minidump_writer.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fault/minidump_file.h"
#include "fault/module_lookup.h"
#include "fault/safe_format.h"
#include "fault/safe_memory.h"
#include "fault/thread_list.h"

namespace kerbo::fault {
namespace {

constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;
constexpr std::uint32_t kThreadListStream = 3, kModuleListStream = 4, kMemoryListStream = 5,
                        kExceptionStream = 6, kSystemInfoStream = 7;
// Must match the list WriteMinidump passes to WriteHeaderAndDirectory: a stream too few there
// leaves a zeroed directory entry, one too many does not compile.
constexpr std::uint32_t kStreamCount = 5;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint32_t kElfCodeViewSignature = 0x4270454C;  // "BpEL"
// Room is reserved by these sizes before the records exist, so they must equal the bytes written
// later; a thread entry is 4 * 4 + 8 + 8 + 8 + 8 = 48. A longer record would overwrite what
// follows it.
constexpr std::uint32_t kHeaderSize = 32, kDirectoryEntrySize = 12, kSystemInfoSize = 56,
                        kThreadSize = 48, kMemoryDescriptorSize = 16, kModuleSize = 108;
#if defined(__x86_64__)
constexpr std::uint16_t kArchitecture = 9;  // AMD64
constexpr std::uint32_t kContextSize = 1232;
constexpr std::uint32_t kContextFlags = 0x00100000 | 0x1 | 0x2 | 0x4;
// The flags tell a reader which register groups to believe; with 0x1 alone, the zeros in the
// general registers do not pass for real values.
constexpr std::uint32_t kControlOnlyFlags = 0x00100000 | 0x1;
// The x86-64 System V ABI lets a leaf function keep data up to 128 bytes below the stack pointer,
// so the saved stack begins that far down.
constexpr std::uintptr_t kRedZone = 128;
#else
constexpr std::uint16_t kArchitecture = 0;  // x86
constexpr std::uint32_t kContextSize = 716;
constexpr std::uint32_t kContextFlags = 0x00010000 | 0x1 | 0x2 | 0x4;
constexpr std::uint32_t kControlOnlyFlags = 0x00010000 | 0x1;
constexpr std::uintptr_t kRedZone = 0;
#endif
constexpr std::uintptr_t kMaxStackBytes = 256 * 1024;
constexpr std::uintptr_t kPage = 4096;
constexpr int kMaxModules = 256;
constexpr int kMaxThreads = 128;
constexpr std::size_t kMaxBuildId = 32;

struct ModuleRecord {
    char path[kModulePathSize];
    std::uint32_t pathLength;
    std::uintptr_t start;
    std::uintptr_t size;
    unsigned char buildId[kMaxBuildId];
    std::uint32_t buildIdSize;
};

// At about 320 bytes a record on x86-64 the table takes some 80 KiB, which would not fit on a
// usual alternate signal stack.
ModuleRecord modules[kMaxModules];
int moduleCount = 0;

// The faulting thread first, with its whole context; the others with their
// stack and instruction pointers where the system shows them.
struct ThreadRecord {
    long id;
    bool fullContext;
    CpuRegisters registers;
    std::uintptr_t stackStart;
    std::uintptr_t stackSize;
    // Where the thread list put them, for the exception and memory lists.
    MinidumpLocation context;
    MinidumpLocation stack;
};

ThreadRecord threads[kMaxThreads];
ThreadState others[kMaxThreads];
int threadCount = 0;

void Collect(const LoadedModule& module, void*) {
    if (moduleCount == kMaxModules) return;
    ModuleRecord& record = modules[moduleCount++];
    record.pathLength =
        static_cast<std::uint32_t>(SafeCopy(record.path, sizeof record.path, module.path));
    record.start = module.start;
    record.size = module.size;
    // Slots are reused by a later dump, so the length is reset: an image without a build id must
    // not show an old one.
    record.buildIdSize = 0;
    if (module.buildId != nullptr) {
        const std::size_t n = module.buildIdSize < kMaxBuildId ? module.buildIdSize : kMaxBuildId;
        for (std::size_t i = 0; i < n; ++i) record.buildId[i] = module.buildId[i];
        record.buildIdSize = static_cast<std::uint32_t>(n);
    }
}

// The readable stretch of a thread's stack from its pointer up.
void StackRange(const CpuRegisters& r, std::uintptr_t* start, std::uintptr_t* size) {
    const auto sp = static_cast<std::uintptr_t>(r.sp);
    // The comparison keeps a very small stack pointer from wrapping round to the top of the
    // address space.
    const std::uintptr_t from = sp > kRedZone ? sp - kRedZone : sp;
    std::uintptr_t end = from;
    unsigned char probe = 0;
    // Up page by page until a page cannot be read or the limit is reached.
    std::uintptr_t next = (from & ~(kPage - 1)) + kPage;
    // With sp at 0x1234 on x86-64, `from` is 0x11b4 and the first step ends at 0x2000, 3660 bytes
    // on. 64 more readable pages would make 265804, so the range is cut to 262144. If the first
    // byte cannot be read, the range is empty.
    if (ReadMemory(from, &probe, 1)) {
        end = next;
        while (end - from < kMaxStackBytes && ReadMemory(end, &probe, 1)) end += kPage;
        if (end - from > kMaxStackBytes) end = from + kMaxStackBytes;
    }
    *start = from;
    *size = end - from;
}

// A reader finds the registers by offset, so the order and width of these calls are the layout of
// the Windows CONTEXT structure and cannot be rearranged.
void WriteContext(MinidumpRecord& w, const CpuRegisters& r, bool full) {
    // Of a thread that was not stopped only the control registers are known.
    const std::uint32_t flags = full ? kContextFlags : kControlOnlyFlags;
#if defined(__x86_64__)
    w.zeros(48);  // parameter home area
    w.u32(flags);
    w.u32(0);  // mx_csr
    w.u16(r.cs);
    w.u16(r.ds);
    w.u16(r.es);
    w.u16(r.fs);
    w.u16(r.gs);
    w.u16(r.ss);
    w.u32(r.flags);
    w.zeros(6 * 8);  // debug registers
    // These 17 values begin at byte 120 (48 + 4 + 4 + 12 + 4 + 48) and end at 256, which leaves
    // 976 zeros to reach 1232.
    for (std::uint64_t v : {r.ax, r.cx, r.dx, r.bx, r.sp, r.bp, r.si, r.di, r.r8, r.r9, r.r10,
                            r.r11, r.r12, r.r13, r.r14, r.r15, r.ip}) {
        w.u64(v);
    }
#else
    w.u32(flags);
    w.zeros(6 * 4);  // debug registers
    w.zeros(112);    // float save area
    for (std::uint32_t v :
         {std::uint32_t{r.gs}, std::uint32_t{r.fs}, std::uint32_t{r.es}, std::uint32_t{r.ds}}) {
        w.u32(v);
    }
    // Here ip comes before cs, and sp only after the flags. The fields end at byte 204, so 512
    // zeros follow to reach 716.
    for (std::uint64_t v : {r.di, r.si, r.bx, r.dx, r.cx, r.ax, r.bp, r.ip}) {
        w.u32(static_cast<std::uint32_t>(v));
    }
    w.u32(r.cs);
    w.u32(r.flags);
    w.u32(static_cast<std::uint32_t>(r.sp));
    w.u32(r.ss);
#endif
    // The rest (float save, vector and extended registers, branch records)
    // stays zero.
    w.zeros(kContextSize - w.size());
}

void CollectThreads(const FaultEvent& fault) {
    threadCount = 0;
    // The faulting thread must stay at index 0, where WriteMinidump takes the exception's context
    // from; that leaves kMaxThreads - 1 slots for the others.
    ThreadRecord& faulting = threads[threadCount++];
    faulting = ThreadRecord{fault.threadId, true, fault.registers, 0, 0, {}, {}};
    StackRange(fault.registers, &faulting.stackStart, &faulting.stackSize);
    const int count = ListOtherThreads(fault.threadId, others, kMaxThreads - 1);
    for (int i = 0; i < count; ++i) {
        ThreadRecord& thread = threads[threadCount++];
        thread = ThreadRecord{others[i].id, false, CpuRegisters{}, 0, 0, {}, {}};
        // Such a thread keeps zero registers and an empty stack, but is still listed by its id.
        if (!others[i].stopped) continue;
        thread.registers.sp = others[i].sp;
        thread.registers.ip = others[i].ip;
        StackRange(thread.registers, &thread.stackStart, &thread.stackSize);
    }
}

// A list stream: its count, then `count` entries of `entrySize` bytes
// filled in as their records are written.
MinidumpLocation ReserveList(MinidumpFile& file, int count, std::uint32_t entrySize) {
    // Three threads need 4 + 48 * 3 = 148 bytes; the entries have to lie side by side, so the data
    // they point at can only come after them.
    const MinidumpLocation list = file.Reserve(4 + entrySize * static_cast<std::uint32_t>(count));
    MinidumpRecord total;
    total.u32(static_cast<std::uint32_t>(count));
    file.Fill(list.rva, total);
    return list;
}

std::uint32_t EntryRva(const MinidumpLocation& list, int index, std::uint32_t entrySize) {
    return list.rva + 4 + entrySize * static_cast<std::uint32_t>(index);
}

MinidumpLocation WriteSystemInfo(MinidumpFile& file) {
    const MinidumpLocation info = file.Reserve(kSystemInfoSize);
    char system[400];
    utsname names{};
    std::uint32_t systemLength = 0;
    if (uname(&names) == 0) {
        systemLength = static_cast<std::uint32_t>(SafeFormat(system, sizeof system, "%s %s %s %s",
                                                             names.sysname, names.release,
                                                             names.version, names.machine));
    }
    MinidumpRecord text;
    text.string(system, systemLength);
    const MinidumpLocation textAt = file.Append(text);
    // A text takes 4 + 2 * length + 2 bytes, so 40 characters make 86, and two more bytes bring
    // the next record to a multiple of four.
    file.AlignTo4();

    MinidumpRecord r;
    r.u16(kArchitecture);
    r.u16(6);  // processor level
    r.u16(0);  // revision
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // The field is one byte wide: 16 is written as 16, while a failed query (-1) or a count of 256
    // and more becomes 1 instead of wrapping.
    r.u8(static_cast<std::uint8_t>(processors > 0 && processors < 256 ? processors : 1));
    r.u8(1);  // a workstation
    r.u32(0);
    r.u32(0);
    r.u32(0);
    r.u32(kPlatformLinux);
    r.u32(textAt.rva);
    r.u16(0);
    r.u16(0);
    r.zeros(24);  // processor identification
    file.Fill(info.rva, r);
    return info;
}

// Each thread's context and stack memory, then its entry.
MinidumpLocation WriteThreadList(MinidumpFile& file) {
    const MinidumpLocation list = ReserveList(file, threadCount, kThreadSize);
    for (int i = 0; i < threadCount; ++i) {
        // A reference, because the locations set below must stay in the table for the later
        // streams.
        ThreadRecord& t = threads[i];
        MinidumpRecord context;
        WriteContext(context, t.registers, t.fullContext);
        t.context = file.Append(context);
        // The cast loses nothing, as StackRange stops at 256 KiB. The bytes are read only now, so
        // a thread that kept running may have changed them since its stack pointer was taken.
        t.stack = file.AppendMemory(t.stackStart, static_cast<std::uint32_t>(t.stackSize));
        file.AlignTo4();
        MinidumpRecord entry;
        entry.u32(static_cast<std::uint32_t>(t.id));
        entry.u32(0);  // suspend count
        entry.u32(0);  // priority class
        entry.u32(0);  // priority
        entry.u64(0);  // thread environment block
        entry.u64(t.stackStart);
        entry.location(t.stack);
        entry.location(t.context);
        file.Fill(EntryRva(list, i, kThreadSize), entry);
    }
    return list;
}

// The Linux convention of minidump readers: the signal as the code, its
// si_code as the flags; the context is the faulting thread's.
MinidumpLocation WriteException(MinidumpFile& file, const FaultEvent& fault,
                                const MinidumpLocation& context) {
    // The format has a fixed 168 bytes here: the zero words after the thread id and the parameter
    // count are padding, and all 15 parameter slots are present although the count is 0.
    MinidumpRecord r;
    r.u32(static_cast<std::uint32_t>(fault.threadId));
    r.u32(0);
    r.u32(static_cast<std::uint32_t>(fault.signal));
    r.u32(static_cast<std::uint32_t>(fault.signalCode));
    r.u64(0);  // no chained record
    r.u64(fault.address);
    r.u32(0);  // parameters
    r.u32(0);
    r.zeros(15 * 8);
    r.location(context);
    return file.Append(r);
}

// The threads' stacks once more, as the memory they are.
MinidumpLocation WriteMemoryList(MinidumpFile& file) {
    // No memory is copied again: the descriptors point at the bytes WriteThreadList appended. A
    // thread with an empty stack keeps its descriptor, so the count stays threadCount.
    const MinidumpLocation list = ReserveList(file, threadCount, kMemoryDescriptorSize);
    for (int i = 0; i < threadCount; ++i) {
        MinidumpRecord descriptor;
        descriptor.u64(threads[i].stackStart);
        descriptor.location(threads[i].stack);
        file.Fill(EntryRva(list, i, kMemoryDescriptorSize), descriptor);
    }
    return list;
}

// Each image's path and build id, then its entry.
MinidumpLocation WriteModuleList(MinidumpFile& file) {
    const MinidumpLocation list = ReserveList(file, moduleCount, kModuleSize);
    for (int i = 0; i < moduleCount; ++i) {
        const ModuleRecord& m = modules[i];
        MinidumpRecord name;
        name.string(m.path, m.pathLength);
        const MinidumpLocation nameAt = file.Append(name);
        file.AlignTo4();
        MinidumpRecord codeView;
        codeView.u32(kElfCodeViewSignature);
        // A 20-byte id makes a 24-byte record; without an id the signature stands alone, and the
        // entry still points at it.
        codeView.bytes(m.buildId, m.buildIdSize);
        const MinidumpLocation codeViewAt = file.Append(codeView);
        file.AlignTo4();

        MinidumpRecord entry;
        entry.u64(m.start);
        entry.u32(static_cast<std::uint32_t>(m.size));
        entry.u32(0);  // checksum
        entry.u32(0);  // time stamp
        entry.u32(nameAt.rva);
        entry.zeros(13 * 4);  // version information
        entry.location(codeViewAt);
        entry.location(MinidumpLocation{0, 0});  // misc record
        entry.u64(0);
        entry.u64(0);
        file.Fill(EntryRva(list, i, kModuleSize), entry);
    }
    return list;
}

struct Stream {
    std::uint32_t type;
    MinidumpLocation at;
};

// A reader goes from the header to the directory and picks streams by type, so their order in the
// directory is free, but their locations must be final by now.
void WriteHeaderAndDirectory(MinidumpFile& file, const MinidumpLocation& header,
                             const MinidumpLocation& directory,
                             const Stream (&streams)[kStreamCount]) {
    MinidumpRecord h;
    h.u32(kSignature);
    h.u32(kVersion);
    h.u32(kStreamCount);
    h.u32(directory.rva);
    h.u32(0);  // checksum
    h.u32(static_cast<std::uint32_t>(time(nullptr)));
    h.u64(0);  // a normal dump
    file.Fill(header.rva, h);
    MinidumpRecord entries;
    for (const Stream& stream : streams) {
        entries.u32(stream.type);
        entries.location(stream.at);
    }
    file.Fill(directory.rva, entries);
}

}  // namespace

bool WriteMinidump(const char* path, const FaultEvent& fault) {
    // O_EXCL makes this fail when the name is taken, even by a symbolic link, so an earlier dump
    // is not overwritten.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    moduleCount = 0;
    ForEachModule(Collect, nullptr);
    CollectThreads(fault);

    MinidumpFile file(fd);
    // The format wants the header at offset 0, so it is reserved first: header in bytes 0 to 31,
    // directory (5 * 12 bytes) in 32 to 91, system info from 92.
    const MinidumpLocation header = file.Reserve(kHeaderSize);
    const MinidumpLocation directory = file.Reserve(kStreamCount * kDirectoryEntrySize);
    const MinidumpLocation systemInfo = WriteSystemInfo(file);
    const MinidumpLocation threadList = WriteThreadList(file);
    const MinidumpLocation exception = WriteException(file, fault, threads[0].context);
    const MinidumpLocation memoryList = WriteMemoryList(file);
    const MinidumpLocation moduleList = WriteModuleList(file);
    WriteHeaderAndDirectory(file, header, directory,
                            {{kSystemInfoStream, systemInfo},
                             {kExceptionStream, exception},
                             {kThreadListStream, threadList},
                             {kMemoryListStream, memoryList},
                             {kModuleListStream, moduleList}});
    // MinidumpFile has no destructor to flush its buffer, so Finish must come before close.
    const bool ok = file.Finish();
    close(fd);
    return ok;
}

}  // namespace kerbo::fault
