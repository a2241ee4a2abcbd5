#include "fault/minidump_writer.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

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
constexpr std::uint32_t kStreamCount = 5;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint32_t kElfCodeViewSignature = 0x4270454C;  // "BpEL"
constexpr std::uint32_t kHeaderSize = 32, kDirectoryEntrySize = 12, kSystemInfoSize = 56,
                        kExceptionStreamSize = 168, kThreadSize = 48, kMemoryDescriptorSize = 16,
                        kModuleSize = 108;
#if defined(__x86_64__)
constexpr std::uint16_t kArchitecture = 9;  // AMD64
constexpr std::uint32_t kContextSize = 1232;
constexpr std::uint32_t kContextFlags = 0x00100000 | 0x1 | 0x2 | 0x4;
constexpr std::uint32_t kControlOnlyFlags = 0x00100000 | 0x1;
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
    record.buildIdSize = 0;
    if (module.buildId != nullptr) {
        const std::size_t n = module.buildIdSize < kMaxBuildId ? module.buildIdSize : kMaxBuildId;
        for (std::size_t i = 0; i < n; ++i) record.buildId[i] = module.buildId[i];
        record.buildIdSize = static_cast<std::uint32_t>(n);
    }
}

class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool ok() const { return ok_; }
    std::uint32_t position() const { return position_; }

    void u8(std::uint8_t v) {
        if (length_ == sizeof buffer_) flush();
        buffer_[length_++] = v;
        ++position_;
    }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void zeros(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) u8(0);
    }
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) u8(p[i]);
    }
    void location(std::uint32_t size, std::uint32_t rva) {
        u32(size);
        u32(rva);
    }
    // A length-counted UTF-16 text with a terminating zero; bytes outside
    // ASCII are taken as Latin-1.
    void string(const char* text, std::uint32_t length) {
        u32(length * 2);
        for (std::uint32_t i = 0; i < length; ++i) u16(static_cast<unsigned char>(text[i]));
        u16(0);
    }
    void alignTo(std::uint32_t alignment) {
        while (position_ % alignment != 0) u8(0);
    }
    void flush() {
        std::size_t done = 0;
        while (done < length_ && ok_) {
            const ssize_t n = write(fd_, buffer_ + done, length_ - done);
            if (n <= 0) {
                ok_ = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
    }

private:
    void little(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    int fd_;
    bool ok_ = true;
    std::uint32_t position_ = 0;
    unsigned char buffer_[4096];
    std::size_t length_ = 0;
};

std::uint32_t StringSize(std::uint32_t length) { return 4 + length * 2 + 2; }
std::uint32_t Align4(std::uint32_t n) { return (n + 3) & ~3u; }

// The readable stretch of a thread's stack from its pointer up.
void StackRange(const CpuRegisters& r, std::uintptr_t* start, std::uintptr_t* size) {
    const auto sp = static_cast<std::uintptr_t>(r.sp);
    const std::uintptr_t from = sp > kRedZone ? sp - kRedZone : sp;
    std::uintptr_t end = from;
    unsigned char probe = 0;
    // Up page by page until a page cannot be read or the limit is reached.
    std::uintptr_t next = (from & ~(kPage - 1)) + kPage;
    if (ReadMemory(from, &probe, 1)) {
        end = next;
        while (end - from < kMaxStackBytes && ReadMemory(end, &probe, 1)) end += kPage;
        if (end - from > kMaxStackBytes) end = from + kMaxStackBytes;
    }
    *start = from;
    *size = end - from;
}

void WriteContext(Writer& w, const CpuRegisters& r, bool full) {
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
    for (std::uint64_t v : {r.ax, r.cx, r.dx, r.bx, r.sp, r.bp, r.si, r.di, r.r8, r.r9, r.r10,
                            r.r11, r.r12, r.r13, r.r14, r.r15, r.ip}) {
        w.u64(v);
    }
    w.zeros(512 + 26 * 16 + 6 * 8);  // float save, vector registers, branch records
#else
    w.u32(flags);
    w.zeros(6 * 4);  // debug registers
    w.zeros(112);    // float save area
    for (std::uint32_t v :
         {std::uint32_t{r.gs}, std::uint32_t{r.fs}, std::uint32_t{r.es}, std::uint32_t{r.ds}}) {
        w.u32(v);
    }
    for (std::uint64_t v : {r.di, r.si, r.bx, r.dx, r.cx, r.ax, r.bp, r.ip}) {
        w.u32(static_cast<std::uint32_t>(v));
    }
    w.u32(r.cs);
    w.u32(r.flags);
    w.u32(static_cast<std::uint32_t>(r.sp));
    w.u32(r.ss);
    w.zeros(512);  // extended registers
#endif
}

void WriteMemory(Writer& w, std::uintptr_t start, std::uintptr_t size) {
    unsigned char chunk[1024];
    for (std::uintptr_t done = 0; done < size;) {
        const std::uintptr_t n = size - done < sizeof chunk ? size - done : sizeof chunk;
        if (!ReadMemory(start + done, chunk, n)) {
            for (std::uintptr_t i = 0; i < n; ++i) chunk[i] = 0;
        }
        w.bytes(chunk, n);
        done += n;
    }
}

void CollectThreads(const FaultEvent& fault) {
    threadCount = 0;
    ThreadRecord& faulting = threads[threadCount++];
    faulting = ThreadRecord{fault.threadId, true, fault.registers, 0, 0};
    StackRange(fault.registers, &faulting.stackStart, &faulting.stackSize);
    const int count = ListOtherThreads(fault.threadId, others, kMaxThreads - 1);
    for (int i = 0; i < count; ++i) {
        ThreadRecord& thread = threads[threadCount++];
        thread = ThreadRecord{others[i].id, false, CpuRegisters{}, 0, 0};
        if (!others[i].stopped) continue;
        thread.registers.sp = others[i].sp;
        thread.registers.ip = others[i].ip;
        StackRange(thread.registers, &thread.stackStart, &thread.stackSize);
    }
}

}  // namespace

bool WriteMinidump(const char* path, const FaultEvent& fault) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;

    moduleCount = 0;
    ForEachModule(Collect, nullptr);
    CollectThreads(fault);
    const auto threadTotal = static_cast<std::uint32_t>(threadCount);

    char system[400];
    utsname names{};
    std::uint32_t systemLength = 0;
    if (uname(&names) == 0) {
        systemLength = static_cast<std::uint32_t>(SafeFormat(system, sizeof system, "%s %s %s %s",
                                                             names.sysname, names.release,
                                                             names.version, names.machine));
    }

    // The layout, computed before anything is written.
    const std::uint32_t systemInfoRva = kHeaderSize + kStreamCount * kDirectoryEntrySize;
    const std::uint32_t systemTextRva = systemInfoRva + kSystemInfoSize;
    const std::uint32_t exceptionRva = Align4(systemTextRva + StringSize(systemLength));
    // One context per thread, the faulting thread's first.
    const std::uint32_t contextRva = exceptionRva + kExceptionStreamSize;
    const std::uint32_t threadListRva = contextRva + kContextSize * threadTotal;
    const std::uint32_t threadListSize = 4 + kThreadSize * threadTotal;
    const std::uint32_t memoryListRva = threadListRva + threadListSize;
    const std::uint32_t memoryListSize = 4 + kMemoryDescriptorSize * threadTotal;
    const std::uint32_t moduleListRva = memoryListRva + memoryListSize;
    const std::uint32_t moduleListSize = 4 + kModuleSize * static_cast<std::uint32_t>(moduleCount);
    std::uint32_t nameRva[kMaxModules];
    std::uint32_t codeViewRva[kMaxModules];
    std::uint32_t at = moduleListRva + moduleListSize;
    for (int i = 0; i < moduleCount; ++i) {
        nameRva[i] = at;
        at = Align4(at + StringSize(modules[i].pathLength));
        codeViewRva[i] = at;
        at = Align4(at + 4 + modules[i].buildIdSize);
    }
    std::uint32_t stackRva[kMaxThreads];
    for (int i = 0; i < threadCount; ++i) {
        stackRva[i] = at;
        at += static_cast<std::uint32_t>(threads[i].stackSize);
    }

    Writer w(fd);
    // Header and stream directory.
    w.u32(kSignature);
    w.u32(kVersion);
    w.u32(kStreamCount);
    w.u32(kHeaderSize);
    w.u32(0);  // checksum
    w.u32(static_cast<std::uint32_t>(time(nullptr)));
    w.u64(0);  // a normal dump
    w.u32(kSystemInfoStream);
    w.location(kSystemInfoSize, systemInfoRva);
    w.u32(kExceptionStream);
    w.location(kExceptionStreamSize, exceptionRva);
    w.u32(kThreadListStream);
    w.location(threadListSize, threadListRva);
    w.u32(kMemoryListStream);
    w.location(memoryListSize, memoryListRva);
    w.u32(kModuleListStream);
    w.location(moduleListSize, moduleListRva);

    // System info.
    w.u16(kArchitecture);
    w.u16(6);  // processor level
    w.u16(0);  // revision
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    w.u8(static_cast<std::uint8_t>(processors > 0 && processors < 256 ? processors : 1));
    w.u8(1);  // a workstation
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u32(kPlatformLinux);
    w.u32(systemTextRva);
    w.u16(0);
    w.u16(0);
    w.zeros(24);  // processor identification
    w.string(system, systemLength);
    w.alignTo(4);

    // Exception.
    w.u32(static_cast<std::uint32_t>(fault.threadId));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(fault.signal));
    w.u32(static_cast<std::uint32_t>(fault.signalCode));
    w.u64(0);  // no chained record
    w.u64(fault.address);
    w.u32(0);  // parameters
    w.u32(0);
    w.zeros(15 * 8);
    w.location(kContextSize, contextRva);
    for (int i = 0; i < threadCount; ++i) {
        WriteContext(w, threads[i].registers, threads[i].fullContext);
    }

    // The threads, their stacks also listed as memory.
    w.u32(threadTotal);
    for (int i = 0; i < threadCount; ++i) {
        const ThreadRecord& t = threads[i];
        w.u32(static_cast<std::uint32_t>(t.id));
        w.u32(0);  // suspend count
        w.u32(0);  // priority class
        w.u32(0);  // priority
        w.u64(0);  // thread environment block
        w.u64(t.stackStart);
        w.location(static_cast<std::uint32_t>(t.stackSize), stackRva[i]);
        w.location(kContextSize, contextRva + kContextSize * static_cast<std::uint32_t>(i));
    }
    w.u32(threadTotal);
    for (int i = 0; i < threadCount; ++i) {
        w.u64(threads[i].stackStart);
        w.location(static_cast<std::uint32_t>(threads[i].stackSize), stackRva[i]);
    }

    // Modules.
    w.u32(static_cast<std::uint32_t>(moduleCount));
    for (int i = 0; i < moduleCount; ++i) {
        const ModuleRecord& m = modules[i];
        w.u64(m.start);
        w.u32(static_cast<std::uint32_t>(m.size));
        w.u32(0);  // checksum
        w.u32(0);  // time stamp
        w.u32(nameRva[i]);
        w.zeros(13 * 4);  // version information
        w.location(4 + m.buildIdSize, codeViewRva[i]);
        w.location(0, 0);  // misc record
        w.u64(0);
        w.u64(0);
    }
    for (int i = 0; i < moduleCount; ++i) {
        w.string(modules[i].path, modules[i].pathLength);
        w.alignTo(4);
        w.u32(kElfCodeViewSignature);
        w.bytes(modules[i].buildId, modules[i].buildIdSize);
        w.alignTo(4);
    }

    // Stack memory, read through the checked reader.
    for (int i = 0; i < threadCount; ++i)
        WriteMemory(w, threads[i].stackStart, threads[i].stackSize);
    w.flush();
    const bool ok = w.ok();
    close(fd);
    return ok;
}

}  // namespace kerbo::fault
