/*
 * Writes a fault as readable text to a file descriptor. Each part is formatted into a fixed buffer
 * by Piece and handed to write() when the Piece ends, so the parts before a failing step are
 * already out. WriteCrashReport goes from the code, instruction address and registers to the call
 * stack, which comes last because it needs the stack walk and symbol lookup. Symbol lookup has to
 * be opened before frames are written and closed after them.
 */
#include "crash/crash_report.h"

#include <unistd.h>

#include <cstdint>

#include "crash/exception_names.h"
#include "fault/debug_info.h"
#include "fault/module_lookup.h"
#include "fault/safe_format.h"
#include "fault/stack_walk.h"

namespace kerbo::crash {
namespace {

using fault::SafeFormat;

constexpr std::size_t kPieceSize = 1024;
// A longer stack is cut here, keeping the frames nearest the fault.
constexpr int kMaxFrames = 64;
// A frame line: addresses, the name with its displacement, the source part
// and the line end fit the piece with the name cut to this.
constexpr std::size_t kSymbolNameSize = 700;
// On x86-64 a frame line needs at most 36 bytes for the addresses, 700 for the name, 17 for the
// displacement, 200 for the source, 19 for the line number and 2 for the line end: 974 of the
// 1024.
constexpr std::size_t kSourceNameSize = 200;

#if defined(__x86_64__)
// The format and AddressArgument must change together, because a variadic argument of another size
// than its format would be misread.
#define KERBO_ADDRESS "%016llX"
using AddressArgument = unsigned long long;
#else
#define KERBO_ADDRESS "%08X"
using AddressArgument = unsigned;
#endif

// On 32-bit builds this keeps the low 32 bits.
AddressArgument Address(std::uint64_t value) { return static_cast<AddressArgument>(value); }

// One piece: formatted into its own buffer and written at once.
class Piece {
public:
    explicit Piece(int fd) : fd_(fd) {}
    // A temporary such as Piece(fd).add(...) is destroyed at the end of its statement, so its text
    // is written before the next statement runs.
    ~Piece() { flush(); }
    // A copy would write the same text a second time when it is destroyed.
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    template <typename... Args>
    void add(const char* format, Args... args) {
        // Appends after the earlier text, so several calls can build one line.
        length_ += SafeFormat(text_ + length_, sizeof text_ - length_, format, args...);
    }
    void flush() {
        std::size_t done = 0;
        while (done < length_) {
            // write() may take only part: of 100 bytes it may accept 60, and the next turn sends
            // the other 40. An error or a zero result drops the rest of the piece and ends the
            // loop.
            const ssize_t n = write(fd_, text_ + done, length_ - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
    }

private:
    int fd_;
    char text_[kPieceSize];
    std::size_t length_ = 0;
};

void Write(int fd, const char* text) {
    Piece piece(fd);
    piece.add("%s", text);
}

void WriteCode(int fd, const fault::FaultEvent& fault) {
    Piece piece(fd);
    // An exception code of 0 means that there is only a signal, whose number is then printed in
    // the code's place.
    if (fault.exceptionCode != 0) {
        const char* name = ExceptionName(fault.exceptionCode);
        piece.add("Exception code: %08X %s\n", fault.exceptionCode,
                  name != nullptr ? name : fault::ExceptionCodeText(fault.exceptionCode));
    } else {
        piece.add("Exception code: %08X %s\n", static_cast<unsigned>(fault.signal),
                  fault::SignalText(fault.signal));
    }
}

void WriteFaultAddress(int fd, std::uint64_t address) {
    fault::ModuleAddress where{};
    const bool found = fault::LookUpModule(static_cast<std::uintptr_t>(address), &where);
    // Created after the lookup, whose result fills the whole line; without a module the section
    // and offset are 0 and the name is empty.
    Piece piece(fd);
    piece.add("Fault address:  " KERBO_ADDRESS " %02X:%08X %s\n", Address(address),
              found ? where.section : 0u, found ? static_cast<unsigned>(where.offset) : 0u,
              found ? fault::FileNameOf(where.path) : "");
}

void WriteRegisters(int fd, const fault::CpuRegisters& r) {
    Write(fd, "\nRegisters:\n");
#if defined(__x86_64__)
    Piece(fd).add("RAX:%016llX\nRBX:%016llX\nRCX:%016llX\nRDX:%016llX\nRSI:%016llX\nRDI:%016llX\n",
                  Address(r.ax), Address(r.bx), Address(r.cx), Address(r.dx), Address(r.si),
                  Address(r.di));
    // The braces widen the segment register to the `unsigned` that %04X expects and would not
    // compile if the value could be narrowed.
    Piece(fd).add("CS:RIP:%04X:%016llX\n", unsigned{r.cs}, Address(r.ip));
    Piece(fd).add("SS:RSP:%04X:%016llX  RBP:%016llX\n", unsigned{r.ss}, Address(r.sp),
                  Address(r.bp));
#else
    Piece(fd).add("EAX:%08X\nEBX:%08X\nECX:%08X\nEDX:%08X\nESI:%08X\nEDI:%08X\n", Address(r.ax),
                  Address(r.bx), Address(r.cx), Address(r.dx), Address(r.si), Address(r.di));
    Piece(fd).add("CS:EIP:%04X:%08X\n", unsigned{r.cs}, Address(r.ip));
    Piece(fd).add("SS:ESP:%04X:%08X  EBP:%08X\n", unsigned{r.ss}, Address(r.sp), Address(r.bp));
#endif
    Piece(fd).add("DS:%04X  ES:%04X  FS:%04X  GS:%04X\n", unsigned{r.ds}, unsigned{r.es},
                  unsigned{r.fs}, unsigned{r.gs});
    Piece(fd).add("Flags:%08X\n", r.flags);
}

void WriteFrame(int fd, const fault::StackFrame& frame, bool returnAddress) {
    Piece piece(fd);
    piece.add(KERBO_ADDRESS "  " KERBO_ADDRESS "  ", Address(frame.pc), Address(frame.frame));
    fault::ModuleAddress where{};
    const bool found = fault::LookUpModule(frame.pc, &where);
    // A return address may sit just past its function's end: look it up by
    // the call instruction before it.
    const std::uintptr_t lookup =
        found && returnAddress ? where.fileAddress - 1 : where.fileAddress;
    char name[kSymbolNameSize];
    std::uintptr_t displacement = 0;
    if (found && fault::FindFunction(where.path, lookup, name, sizeof name, &displacement)) {
        // The displacement was measured from one byte before the real address. For a function at
        // 1000 and a return address of 1005 (hex), the lookup at 1004 gives 4, and this makes it
        // 5.
        if (lookup != where.fileAddress) ++displacement;
        piece.add("%s+%llX", name, static_cast<unsigned long long>(displacement));
    } else {
        // Without a function name the line still gives section, offset and module file, from which
        // the place can be looked up later.
        piece.add("%04X:%08X %s", found ? where.section : 0u,
                  found ? static_cast<unsigned>(where.offset) : 0u,
                  found ? fault::FileNameOf(where.path) : "");
    }
    char source[kSourceNameSize];
    unsigned line = 0;
    if (found && fault::FindSourceLine(where.path, lookup, source, sizeof source, &line)) {
        piece.add("  %s: line %u", source, line);
    }
    piece.add("\r\n");
}

void WriteCallStack(int fd, const fault::CpuRegisters& registers) {
    // Without symbol lookup the whole section is left out, heading included, and EndSymbolLookup
    // is not called.
    if (!fault::BeginSymbolLookup()) return;
    Write(fd, "\nCall stack:\n");
#if defined(__x86_64__)
    Write(fd, "Address           Frame             Logic Addr               Source\n");
#else
    Write(fd, "Address   Frame     Logic Addr               Source\n");
#endif
    // Static, so the array takes no room on the stack; calls share it, and two reports must not be
    // written at once.
    static fault::StackFrame frames[kMaxFrames];
    const int count = fault::WalkStack(registers, frames, kMaxFrames);
    // Frame 0 is the faulting instruction itself; the later ones hold return addresses, hence `i >
    // 0`.
    for (int i = 0; i < count; ++i) WriteFrame(fd, frames[i], i > 0);
    fault::EndSymbolLookup();
}

}  // namespace

void WriteCrashReport(int fd, const fault::FaultEvent& fault, bool playerRaised,
                      const fault::LocalTime& time) {
    Write(fd, "\n\n//=====================================================\n");
    Write(fd, "// Tovrik's Race System Server Crash Report Module\n");
    Write(fd, "//=====================================================\n");
    if (playerRaised) Write(fd, "/* This isn't a crash, it's the exception a player raised. */\n");
    Piece(fd).add("Exception occured time: %04d-%02d-%02d %02d:%02d:%02d.%02d\n", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond);
    WriteCode(fd, fault);
    // This is the address of the instruction that faulted, not of the memory it tried to reach.
    WriteFaultAddress(fd, fault.registers.ip);
    WriteRegisters(fd, fault.registers);
    WriteCallStack(fd, fault.registers);
}

}  // namespace kerbo::crash
