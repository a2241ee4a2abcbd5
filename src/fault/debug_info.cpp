/*
 * Maps an address, as the file counts it, to a function name or to a source file and line, reading
 * the ELF file piece by piece into fixed-size stack buffers. A function lookup scans a symbol
 * table for the symbol whose range covers the address. A line lookup walks the units of
 * .debug_line: it parses a unit's header, runs its line program until a row range covers the
 * address, then goes back to the unit's file table to turn the file index into a name. One
 * SectionReader is shared by these steps, so each one seeks to the header position it needs before
 * reading.
 */
#include "fault/debug_info.h"

#include "fault/elf_file.h"
#include "fault/module_lookup.h"
#include "fault/safe_format.h"

namespace kerbo::fault {
namespace {

// Scans the table in order and takes the first defined function symbol covering the address. The
// displacement is written only once the name has been read.
bool FindInSymbolTable(const ElfFile& file, const char* table, std::uintptr_t address, char* name,
                       std::size_t size, std::uintptr_t* displacement) {
    ElfSection symbols{};
    ElfSection strings{};
    // The entry size must match this build's symbol struct, because the table is read straight
    // into an array of it. For a symbol table, sh_link is the index of the string section that
    // holds its names.
    if (!file.findSection(table, &symbols) || symbols.sh_entsize != sizeof(ElfSymbol) ||
        !file.section(symbols.sh_link, &strings)) {
        return false;
    }
    const std::uint64_t count = symbols.sh_size / sizeof(ElfSymbol);
    // Symbols are read 64 at a time, which bounds stack use whatever the table's size: 150 symbols
    // take reads of 64, 64 and 22.
    ElfSymbol chunk[64];
    for (std::uint64_t first = 0; first < count; first += 64) {
        const std::uint64_t left = count - first;
        const std::size_t n = left < 64 ? static_cast<std::size_t>(left) : 64;
        if (!file.read(symbols.sh_offset + first * sizeof(ElfSymbol), chunk, n * sizeof(ElfSymbol)))
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            const ElfSymbol& s = chunk[i];
            // The low four bits of st_info hold the symbol type; the high bits hold its binding.
            const unsigned type = s.st_info & 0xF;
            // Undefined symbols are imports with no code in this file, and a symbol of size 0
            // covers no address.
            if (type != STT_FUNC || s.st_shndx == SHN_UNDEF || s.st_size == 0) continue;
            // The first test keeps the unsigned subtraction from wrapping. A symbol at 0x1000 of
            // size 0x20 covers 0x101F but not 0x1020.
            if (address < s.st_value || address - s.st_value >= s.st_size) continue;
            if (!file.readText(strings.sh_offset + s.st_name, name, size)) return false;
            *displacement = address - s.st_value;
            return true;
        }
    }
    return false;
}

// --- DWARF line table --------------------------------------------------------

constexpr std::uint8_t DW_LNS_copy = 1, DW_LNS_advance_pc = 2, DW_LNS_advance_line = 3,
                       DW_LNS_set_file = 4, DW_LNS_const_add_pc = 8, DW_LNS_fixed_advance_pc = 9;
constexpr std::uint8_t DW_LNE_end_sequence = 1, DW_LNE_set_address = 2;
constexpr std::uint64_t DW_LNCT_path = 1;
constexpr std::uint64_t DW_FORM_block = 0x09, DW_FORM_block1 = 0x0a, DW_FORM_data1 = 0x0b,
                        DW_FORM_data2 = 0x05, DW_FORM_data4 = 0x06, DW_FORM_data8 = 0x07,
                        DW_FORM_data16 = 0x1e, DW_FORM_string = 0x08, DW_FORM_strp = 0x0e,
                        DW_FORM_udata = 0x0f, DW_FORM_line_strp = 0x1f, DW_FORM_strx = 0x1a,
                        DW_FORM_strx1 = 0x25, DW_FORM_strx2 = 0x26, DW_FORM_strx3 = 0x27,
                        DW_FORM_strx4 = 0x28, DW_FORM_sdata = 0x0d;

// The parts of a unit's header that the later steps need. Positions count from the start of the
// section, as SectionReader does.
struct LineHeader {
    std::uint64_t unitEnd;
    std::uint64_t programStart;
    int version;
    int offsetSize;
    int addressSize;
    std::uint8_t minInstruction;
    std::int8_t lineBase;
    std::uint8_t lineRange;
    std::uint8_t opcodeBase;
    // Operand count of each standard opcode, indexed by the opcode itself, so entry 0 stays
    // unused.
    std::uint8_t opcodeLengths[32];
    std::uint64_t tablesStart;  // the directory and file tables
};

// Reads the fields in file order, since their presence and width depend on the version and offset
// size found earlier. On success the reader stands at the directory and file tables.
bool ReadLineHeader(SectionReader& r, LineHeader* h) {
    std::uint64_t length = r.u32();
    h->offsetSize = 4;
    // This value is the escape for 64-bit DWARF: the real length follows in 8 bytes, and offsets
    // within the unit are 8 bytes wide too.
    if (length == 0xFFFFFFFFu) {
        length = r.u64();
        h->offsetSize = 8;
    }
    // The length counts from just after the length field, so this must be taken before anything
    // else is read.
    h->unitEnd = r.position() + length;
    h->version = r.u16();
    if (h->version < 2 || h->version > 5) return false;
    h->addressSize = static_cast<int>(sizeof(std::uintptr_t));
    if (h->version >= 5) {
        h->addressSize = r.u8();
        r.u8();  // segment selector size
    }
    const std::uint64_t headerLength = r.unsignedOf(h->offsetSize);
    h->programStart = r.position() + headerLength;
    h->minInstruction = r.u8();
    if (h->version >= 4) r.u8();  // maximum operations per instruction
    r.u8();                       // default is_stmt
    h->lineBase = static_cast<std::int8_t>(r.u8());
    h->lineRange = r.u8();
    h->opcodeBase = r.u8();
    // lineRange is a divisor in the line program, and opcodeBase bounds the writes into
    // opcodeLengths, so both are checked before use.
    if (h->lineRange == 0 || h->opcodeBase == 0 || h->opcodeBase > sizeof h->opcodeLengths)
        return false;
    for (int i = 1; i < h->opcodeBase; ++i) h->opcodeLengths[i] = r.u8();
    h->tablesStart = r.position();
    return !r.failed() && h->unitEnd >= h->programStart;
}

// Runs the unit's line program; on a row range covering `address` sets the
// file index and line of the row that starts it.
bool RunLineProgram(SectionReader& r, const LineHeader& h, std::uintptr_t address,
                    std::uint64_t* file, unsigned* line) {
    r.seek(h.programStart);
    std::uint64_t regAddress = 0, regFile = 1;
    std::int64_t regLine = 1;
    bool havePrevious = false;
    // A sequence whose code the linker dropped starts at address 0 (or at
    // the all-ones tombstone): it must not answer for real addresses.
    bool sequenceStarted = false;
    bool sequenceDead = false;
    std::uint64_t prevAddress = 0, prevFile = 0;
    std::int64_t prevLine = 0;
    auto emitRow = [&](bool endSequence) {
        if (!sequenceStarted) {
            sequenceStarted = true;
            sequenceDead = regAddress == 0 || regAddress == ~static_cast<std::uint64_t>(0) ||
                           regAddress == 0xFFFFFFFFu;
        }
        if (!sequenceDead && havePrevious && prevAddress <= address && address < regAddress) {
            *file = prevFile;
            *line = static_cast<unsigned>(prevLine);
            return true;
        }
        // The end row closes the last range but starts none, so the gap up to the next sequence
        // matches nothing.
        havePrevious = !endSequence;
        prevAddress = regAddress;
        prevFile = regFile;
        prevLine = regLine;
        if (endSequence) {
            regAddress = 0;
            regFile = 1;
            regLine = 1;
            sequenceStarted = false;
        }
        return false;
    };
    while (r.position() < h.unitEnd && !r.failed()) {
        const std::uint8_t opcode = r.u8();
        // A special opcode advances address and line together and emits a row. With opcodeBase 13,
        // lineBase -5, lineRange 14 and minInstruction 1, opcode 75 gives adjusted 62: the address
        // grows by 62 / 14 = 4 and the line by -5 + 6 = 1.
        if (opcode >= h.opcodeBase) {
            const int adjusted = opcode - h.opcodeBase;
            regAddress += static_cast<std::uint64_t>(adjusted / h.lineRange) * h.minInstruction;
            regLine += h.lineBase + adjusted % h.lineRange;
            if (emitRow(false)) return true;
            continue;
        }
        switch (opcode) {
            case 0: {
                // The length of an extended opcode includes its sub-opcode byte, so a set_address
                // of length 9 carries an 8-byte address. Seeking to the end afterwards steps over
                // sub-opcodes not handled here.
                const std::uint64_t length = r.uleb();
                const std::uint64_t end = r.position() + length;
                const std::uint8_t sub = length > 0 ? r.u8() : 0;
                if (sub == DW_LNE_end_sequence) {
                    if (emitRow(true)) return true;
                } else if (sub == DW_LNE_set_address) {
                    regAddress = r.unsignedOf(static_cast<int>(length - 1));
                }
                r.seek(end);
                break;
            }
            case DW_LNS_copy:
                if (emitRow(false)) return true;
                break;
            case DW_LNS_advance_pc:
                regAddress += r.uleb() * h.minInstruction;
                break;
            case DW_LNS_advance_line:
                regLine += r.sleb();
                break;
            case DW_LNS_set_file:
                regFile = r.uleb();
                break;
            case DW_LNS_const_add_pc:
                // Advances the address as special opcode 255 would, but leaves the line alone and
                // emits no row: (255 - 13) / 14 = 17 units with the values above.
                regAddress += static_cast<std::uint64_t>((255 - h.opcodeBase) / h.lineRange) *
                              h.minInstruction;
                break;
            case DW_LNS_fixed_advance_pc:
                // Unlike the other advances, this operand is not scaled by minInstruction.
                regAddress += r.u16();
                break;
            default:
                // Opcodes without a case are passed over using the operand counts from the header;
                // the opcode is below opcodeBase here, so the index stays inside the array.
                for (int i = 0; i < h.opcodeLengths[opcode]; ++i) r.uleb();
                break;
        }
    }
    return false;
}

// Text of a form in a version-5 entry; other forms are skipped.
void ReadForm(SectionReader& r, const LineHeader& h, const ElfFile& file, std::uint64_t form,
              char* out, std::size_t size) {
    if (size > 0) out[0] = '\0';
    switch (form) {
        case DW_FORM_string:
            r.text(out, size);
            return;
        case DW_FORM_line_strp:
        case DW_FORM_strp: {
            // The entry holds only an offset into a string section. The text is read through the
            // file, not the reader, which stays just behind the offset for the next form.
            const std::uint64_t offset = r.unsignedOf(h.offsetSize);
            ElfSection strings{};
            if (size > 0 &&
                file.findSection(form == DW_FORM_strp ? ".debug_str" : ".debug_line_str",
                                 &strings) &&
                offset < strings.sh_size) {
                file.readText(strings.sh_offset + offset, out, size);
            }
            return;
        }
        case DW_FORM_udata:
            r.uleb();
            return;
        case DW_FORM_sdata:
            r.sleb();
            return;
        case DW_FORM_data1:
        case DW_FORM_strx1:
            r.skip(1);
            return;
        case DW_FORM_data2:
        case DW_FORM_strx2:
            r.skip(2);
            return;
        case DW_FORM_strx3:
            r.skip(3);
            return;
        case DW_FORM_data4:
        case DW_FORM_strx4:
            r.skip(4);
            return;
        case DW_FORM_data8:
            r.skip(8);
            return;
        case DW_FORM_data16:
            r.skip(16);
            return;
        case DW_FORM_strx:
            r.uleb();
            return;
        case DW_FORM_block:
            r.skip(r.uleb());
            return;
        case DW_FORM_block1:
            r.skip(r.u8());
            return;
        default:
            return;
    }
}

// Walks the tables from their start, because entries vary in length and cannot be indexed
// directly. False when the index is not found or its name is empty.
bool FileName(SectionReader& r, const LineHeader& h, const ElfFile& file, std::uint64_t index,
              char* out, std::size_t size) {
    r.seek(h.tablesStart);
    char name[256];
    if (h.version < 5) {
        for (;;) {  // include directories
            r.text(name, sizeof name);
            if (name[0] == '\0' || r.failed()) break;
        }
        // Before version 5 file indexes start at 1, so index 0 runs to the end of the list and
        // fails. Three numbers follow each name and must be consumed to reach the next entry.
        for (std::uint64_t i = 1;; ++i) {
            r.text(name, sizeof name);
            if (name[0] == '\0' || r.failed()) return false;
            r.uleb();
            r.uleb();
            r.uleb();
            if (i == index) break;
        }
    } else {
        std::uint64_t formats[16][2];
        // Version 5 describes both tables by a list of content and form pairs. Pass 0 reads
        // through the directories only to reach the files in pass 1, whose indexes start at 0.
        for (int pass = 0; pass < 2; ++pass) {
            const int formatCount = r.u8();
            if (formatCount > 16) return false;
            for (int f = 0; f < formatCount; ++f) {
                formats[f][0] = r.uleb();
                formats[f][1] = r.uleb();
            }
            const std::uint64_t count = r.uleb();
            for (std::uint64_t e = 0; e < count && !r.failed(); ++e) {
                bool wanted = pass == 1 && e == index;
                for (int f = 0; f < formatCount; ++f) {
                    const bool isPath = formats[f][0] == DW_LNCT_path;
                    // A size of 0 makes the form be consumed without touching the name buffer.
                    ReadForm(r, h, file, formats[f][1], name, wanted && isPath ? sizeof name : 0);
                    if (wanted && isPath) {
                        SafeCopy(out, size, FileNameOf(name));
                        return out[0] != '\0';
                    }
                }
            }
            if (pass == 1) return false;
        }
        return false;
    }
    SafeCopy(out, size, FileNameOf(name));
    return out[0] != '\0';
}

}  // namespace

bool FindFunction(const char* path, std::uintptr_t fileAddress, char* name, std::size_t size,
                  std::uintptr_t* displacement) {
    const ElfFile file(path);
    if (!file.ok()) return false;
    // The .dynsym table is tried when .symtab is absent, as in a stripped file, or has no covering
    // symbol.
    return FindInSymbolTable(file, ".symtab", fileAddress, name, size, displacement) ||
           FindInSymbolTable(file, ".dynsym", fileAddress, name, size, displacement);
}

// The line is stored before the file name is looked up, so the outputs count only when this
// returns true.
bool FindSourceLine(const char* path, std::uintptr_t fileAddress, char* file, std::size_t size,
                    unsigned* line) {
    const ElfFile elf(path);
    ElfSection lines{};
    // A compressed section does not hold plain line units, so it is refused before parsing.
    if (!elf.ok() || !elf.findSection(".debug_line", &lines) ||
        (lines.sh_flags & SHF_COMPRESSED) != 0) {
        return false;
    }
    SectionReader r(elf, lines.sh_offset, lines.sh_size);
    while (!r.atEnd()) {
        LineHeader h{};
        if (!ReadLineHeader(r, &h)) return false;
        std::uint64_t fileIndex = 0;
        if (RunLineProgram(r, h, fileAddress, &fileIndex, line)) {
            return FileName(r, h, elf, fileIndex, file, size);
        }
        // The next unit is found from the header's length, wherever the line program stopped
        // reading.
        r.seek(h.unitEnd);
    }
    return false;
}

// Nothing needs preparing, since each lookup builds its own ElfFile and keeps no state between
// calls.
bool BeginSymbolLookup() { return true; }
void EndSymbolLookup() {}

}  // namespace kerbo::fault
