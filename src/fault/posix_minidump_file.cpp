/*
 * Writes a minidump front to back through a buffer. A MinidumpRecord collects one structure in
 * fixed memory, and MinidumpFile appends it and returns its size and file offset for other
 * structures to refer to. A structure whose contents are known only later gets its room from
 * Reserve and its bytes from Fill. Errors latch in ok_, and Finish must come last, as it flushes
 * the rest and reports them.
 */
#include <unistd.h>

#include "fault/minidump_file.h"
#include "fault/safe_memory.h"

namespace kerbo::fault {

void MinidumpRecord::u8(std::uint8_t v) {
    // A full record drops further bytes and remembers it; Append and Fill turn that into a failed
    // file.
    if (size_ == kCapacity) {
        overflowed_ = true;
        return;
    }
    bytes_[size_++] = v;
}

void MinidumpRecord::little(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void MinidumpRecord::zeros(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) u8(0);
}

void MinidumpRecord::bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) u8(p[i]);
}

void MinidumpRecord::location(const MinidumpLocation& at) {
    u32(at.size);
    u32(at.rva);
}

// The length prefix counts bytes without the terminator: "ab" stores 4, then two 16-bit units and
// a zero unit. The unsigned cast keeps bytes above 0x7F from being sign-extended.
void MinidumpRecord::string(const char* text, std::uint32_t length) {
    u32(length * 2);
    for (std::uint32_t i = 0; i < length; ++i) u16(static_cast<unsigned char>(text[i]));
    u16(0);
}

MinidumpLocation MinidumpFile::Append(const MinidumpRecord& record) {
    if (record.overflowed()) ok_ = false;
    const MinidumpLocation at{record.size(), end_};
    Put(record.data(), record.size());
    return at;
}

MinidumpLocation MinidumpFile::AppendMemory(std::uintptr_t address, std::uint32_t size) {
    const MinidumpLocation at{size, end_};
    unsigned char chunk[1024];
    for (std::uint32_t done = 0; done < size;) {
        const std::uint32_t n = size - done < sizeof chunk ? size - done : sizeof chunk;
        if (!ReadMemory(address + done, chunk, n)) {
            // An unreadable chunk becomes zeros, so the size and offset already fixed in `at` stay
            // true.
            for (std::uint32_t i = 0; i < n; ++i) chunk[i] = 0;
        }
        Put(chunk, n);
        done += n;
    }
    return at;
}

MinidumpLocation MinidumpFile::Reserve(std::uint32_t size) {
    const MinidumpLocation at{size, end_};
    const unsigned char zero = 0;
    for (std::uint32_t i = 0; i < size; ++i) Put(&zero, 1);
    return at;
}

void MinidumpFile::Fill(std::uint32_t rva, const MinidumpRecord& record) {
    if (record.overflowed() || rva + record.size() > end_) ok_ = false;
    if (!ok_) return;
    // What lies there may still be buffered.
    Flush();
    std::size_t done = 0;
    while (done < record.size() && ok_) {
        // pwrite leaves the descriptor's offset alone, so later flushes carry on where the last
        // one ended.
        const ssize_t n =
            pwrite(fd_, record.data() + done, record.size() - done, static_cast<off_t>(rva + done));
        if (n <= 0) ok_ = false;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

void MinidumpFile::AlignTo4() {
    const unsigned char zero = 0;
    while (end_ % 4 != 0) Put(&zero, 1);
}

bool MinidumpFile::Finish() {
    Flush();
    return ok_;
}

void MinidumpFile::Put(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        if (buffered_ == sizeof buffer_) Flush();
        buffer_[buffered_++] = p[i];
    }
    // end_ includes bytes still in the buffer, which makes it the offset of the next append.
    end_ += static_cast<std::uint32_t>(size);
}

void MinidumpFile::Flush() {
    std::size_t done = 0;
    while (done < buffered_ && ok_) {
        const ssize_t n = write(fd_, buffer_ + done, buffered_ - done);
        if (n <= 0) ok_ = false;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // Emptied even after a failure, or Put would run past the buffer.
    buffered_ = 0;
}

}  // namespace kerbo::fault
