// Function names and source lines of a code address, read from the image's
// own file: the symbol table (.symtab, else .dynsym) and the DWARF line
// table (.debug_line, versions 2 to 5). Names stay as the compiler wrote
// them.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerbo::fault {

// Brackets the lookups (and the stack walk) of one report: false when the
// symbol handler cannot be set up (Windows), and the report then has no
// call stack. Always true on Linux, where every lookup reads the file.
bool BeginSymbolLookup();
void EndSymbolLookup();

// The function symbol covering `fileAddress` (an address as the file counts
// it): its name cut to size - 1 bytes and the distance from its start.
bool FindFunction(const char* path, std::uintptr_t fileAddress, char* name, std::size_t size,
                  std::uintptr_t* displacement);

// The source file (without its directory, cut to size - 1 bytes) and line
// of `fileAddress`.
bool FindSourceLine(const char* path, std::uintptr_t fileAddress, char* file, std::size_t size,
                    unsigned* line);

}  // namespace kerbo::fault
