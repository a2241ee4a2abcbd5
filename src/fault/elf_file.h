// A read-only view of an ELF file on disk through pread: the section table,
// sections by name, and their bytes. Files of another class than this
// build's are not opened.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>

namespace kerbo::fault {

#if defined(__x86_64__)
using ElfHeader = Elf64_Ehdr;
using ElfSection = Elf64_Shdr;
using ElfSymbol = Elf64_Sym;
using ElfProgramHeader = Elf64_Phdr;
inline constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSection = Elf32_Shdr;
using ElfSymbol = Elf32_Sym;
using ElfProgramHeader = Elf32_Phdr;
inline constexpr unsigned char kElfClass = ELFCLASS32;
#endif

class ElfFile {
public:
    explicit ElfFile(const char* path);
    ~ElfFile();
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    bool ok() const { return ok_; }
    unsigned sectionCount() const { return header_.e_shnum; }
    bool section(unsigned index, ElfSection* out) const;
    // The first section of that name; its index in *index when given.
    bool findSection(const char* name, ElfSection* out, unsigned* index = nullptr) const;
    // Reads bytes of the file; false when short.
    bool read(std::uint64_t offset, void* out, std::size_t size) const;
    // Reads a zero-terminated text at `offset`, cut to size - 1 bytes.
    bool readText(std::uint64_t offset, char* out, std::size_t size) const;

private:
    int fd_ = -1;
    bool ok_ = false;
    ElfHeader header_{};
};

// Reads the bytes of one section sequentially, a buffer at a time.
class SectionReader {
public:
    SectionReader(const ElfFile& file, std::uint64_t offset, std::uint64_t size)
        : file_(file), start_(offset), size_(size) {}

    bool atEnd() const { return pos_ >= size_ || failed_; }
    bool failed() const { return failed_; }
    std::uint64_t position() const { return pos_; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    void skip(std::uint64_t count) { pos_ += count; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::uint64_t uleb();
    std::int64_t sleb();
    std::uint64_t unsignedOf(int bytes);
    // Reads a zero-terminated text, cut to size - 1 bytes (size may be 0 to skip).
    void text(char* out, std::size_t size);

private:
    bool fill();

    const ElfFile& file_;
    std::uint64_t start_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
    bool failed_ = false;
    unsigned char buffer_[1024];
    std::uint64_t bufferPos_ = 0;
    std::size_t bufferLength_ = 0;
};

}  // namespace kerbo::fault
