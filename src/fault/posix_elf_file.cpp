/*
 * Checks an ELF file's header once, then finds sections by index or name with positioned reads. A
 * SectionReader walks one section's bytes through a small buffer and decodes little-endian
 * integers, LEB128 numbers and zero-ended strings. Failures are returned, not thrown: ElfFile
 * answers false, while SectionReader latches failed_ and yields zero bytes from then on, so the
 * flag tells whether decoded values can be used.
 */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "fault/elf_file.h"

namespace kerbo::fault {

ElfFile::ElfFile(const char* path) {
    fd_ = open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (!read(0, &header_, sizeof header_)) return;
    const unsigned char* ident = header_.e_ident;
    ok_ = ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2 &&
          ident[EI_MAG3] == ELFMAG3 && ident[EI_CLASS] == kElfClass &&
          header_.e_shentsize == sizeof(ElfSection) && header_.e_shoff != 0;
}

ElfFile::~ElfFile() {
    if (fd_ >= 0) close(fd_);
}

// One pread may deliver less than asked, so the loop goes on until `size` bytes are in. Reaching
// the end of the file first is a failure, and `out` may then be partly written.
bool ElfFile::read(std::uint64_t offset, void* out, std::size_t size) const {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Unlike read(), this accepts a short count: a string near the end of the file has fewer than size
// - 1 bytes after it. Bytes past the string's own zero are harmless to a C-string reader.
bool ElfFile::readText(std::uint64_t offset, char* out, std::size_t size) const {
    if (size == 0) return false;
    const ssize_t n = pread(fd_, out, size - 1, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out[n] = '\0';
    return true;
}

bool ElfFile::section(unsigned index, ElfSection* out) const {
    if (!ok_ || index >= header_.e_shnum) return false;
    return read(header_.e_shoff + static_cast<std::uint64_t>(index) * sizeof(ElfSection), out,
                sizeof *out);
}

bool ElfFile::findSection(const char* name, ElfSection* out, unsigned* index) const {
    ElfSection names{};
    if (!section(header_.e_shstrndx, &names)) return false;
    // Index 0 is ELF's reserved null section, so the search starts at 1.
    for (unsigned i = 1; i < header_.e_shnum; ++i) {
        ElfSection candidate{};
        if (!section(i, &candidate)) return false;
        char found[64];
        if (!readText(names.sh_offset + candidate.sh_name, found, sizeof found)) continue;
        if (strcmp(found, name) != 0) continue;
        *out = candidate;
        if (index != nullptr) *index = i;
        return true;
    }
    return false;
}

bool SectionReader::fill() {
    // Positions are relative to the section; start_ is added only for the file read. Bytes from
    // bufferPos_ up to bufferPos_ + bufferLength_ are served without one.
    if (pos_ >= bufferPos_ && pos_ < bufferPos_ + bufferLength_) return true;
    if (pos_ >= size_) {
        failed_ = true;
        return false;
    }
    const std::uint64_t left = size_ - pos_;
    const std::size_t length =
        left < sizeof buffer_ ? static_cast<std::size_t>(left) : sizeof buffer_;
    if (!file_.read(start_ + pos_, buffer_, length)) {
        failed_ = true;
        return false;
    }
    bufferPos_ = pos_;
    bufferLength_ = length;
    return true;
}

std::uint8_t SectionReader::u8() {
    if (failed_ || !fill()) return 0;
    return buffer_[pos_++ - bufferPos_];
}

std::uint64_t SectionReader::unsignedOf(int bytes) {
    std::uint64_t value = 0;
    // Lowest byte first: 0x34, 0x12 gives 0x1234.
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(u8()) << (8 * i);
    return value;
}

std::uint16_t SectionReader::u16() { return static_cast<std::uint16_t>(unsignedOf(2)); }
std::uint32_t SectionReader::u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
std::uint64_t SectionReader::u64() { return unsignedOf(8); }

std::uint64_t SectionReader::uleb() {
    std::uint64_t value = 0;
    for (int shift = 0; !failed_; shift += 7) {
        const std::uint8_t byte = u8();
        // Seven bits per byte, lowest group first: E5 8E 26 gives 624485. Groups past bit 63 are
        // dropped but still consumed, so the position ends after the number.
        if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

std::int64_t SectionReader::sleb() {
    std::int64_t value = 0;
    int shift = 0;
    std::uint8_t byte = 0;
    do {
        byte = u8();
        if (shift < 64) value |= static_cast<std::int64_t>(byte & 0x7F) << shift;
        shift += 7;
    } while ((byte & 0x80) != 0 && !failed_);
    // Bit 0x40 of the last byte is the sign and is extended upwards: 0x7E gives 126 | -128 = -2.
    if (shift < 64 && (byte & 0x40) != 0) value |= -(static_cast<std::int64_t>(1) << shift);
    return value;
}

void SectionReader::text(char* out, std::size_t size) {
    std::size_t length = 0;
    for (;;) {
        const std::uint8_t byte = u8();
        if (byte == 0 || failed_) break;
        // Text that does not fit is still read up to its zero, which leaves the reader at the next
        // field.
        if (length + 1 < size) out[length++] = static_cast<char>(byte);
    }
    if (size > 0) out[length] = '\0';
}

}  // namespace kerbo::fault
