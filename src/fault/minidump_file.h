// A minidump file as it is written: typed records appended at its end, each
// giving back where it lies, and room reserved for a record that points at
// what follows it, filled in once that is written. Little-endian, as the
// format and every machine kerbo runs on are.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerbo::fault {

// A location descriptor of the format: a record's size and offset (RVA).
struct MinidumpLocation {
    std::uint32_t size;
    std::uint32_t rva;
};

// The bytes of one record, built in a fixed buffer: at most kCapacity
// bytes (a thread's context, the widest record, takes 1232); past that the
// record is marked overflowed and the file that takes it fails.
class MinidumpRecord {
public:
    static constexpr std::size_t kCapacity = 2048;

    void u8(std::uint8_t v);
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void zeros(std::size_t count);
    void bytes(const void* data, std::size_t size);
    void location(const MinidumpLocation& at);
    // A length-counted UTF-16 text with a terminating zero; bytes outside
    // ASCII are taken as Latin-1.
    void string(const char* text, std::uint32_t length);

    const unsigned char* data() const { return bytes_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }
    bool overflowed() const { return overflowed_; }

private:
    void little(std::uint64_t v, int size);

    unsigned char bytes_[kCapacity];
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

class MinidumpFile {
public:
    explicit MinidumpFile(int fd) : fd_(fd) {}
    MinidumpFile(const MinidumpFile&) = delete;
    MinidumpFile& operator=(const MinidumpFile&) = delete;

    MinidumpLocation Append(const MinidumpRecord& record);
    // `size` bytes of this process's memory at `address`, read through
    // ReadMemory: zeros where it cannot be read.
    MinidumpLocation AppendMemory(std::uintptr_t address, std::uint32_t size);
    // Zeros until Fill writes there.
    MinidumpLocation Reserve(std::uint32_t size);
    void Fill(std::uint32_t rva, const MinidumpRecord& record);
    void AlignTo4();

    // Writes out what is buffered; false when any write failed.
    bool Finish();

private:
    void Put(const void* data, std::size_t size);
    void Flush();

    int fd_;
    bool ok_ = true;
    std::uint32_t end_ = 0;
    unsigned char buffer_[4096];
    std::size_t buffered_ = 0;
};

}  // namespace kerbo::fault
