// Function names and source lines from the debug-help library, which reads
// the module's DWARF (kerbo.dll is built with DWARF 4 for it).
#include "fault/debug_info.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include "fault/module_lookup.h"
#include "fault/safe_format.h"

namespace kerbo::fault {
namespace {

constexpr std::size_t kSymbolNameSize = 1024;
// Deferred loading, and the line tables: without SYMOPT_LOAD_LINES the
// symbol handler never finds a source line.
constexpr DWORD kSymbolOptions = SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES;

}  // namespace

bool BeginSymbolLookup() {
    SymSetOptions(kSymbolOptions);
    return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
}

void EndSymbolLookup() { SymCleanup(GetCurrentProcess()); }

bool FindFunction(const char*, std::uintptr_t fileAddress, char* name, std::size_t size,
                  std::uintptr_t* displacement) {
    alignas(SYMBOL_INFO) static unsigned char storage[sizeof(SYMBOL_INFO) + kSymbolNameSize];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = kSymbolNameSize;
    DWORD64 distance = 0;
    if (!SymFromAddr(GetCurrentProcess(), fileAddress, &distance, symbol)) return false;
    SafeCopy(name, size, symbol->Name);
    *displacement = static_cast<std::uintptr_t>(distance);
    return true;
}

bool FindSourceLine(const char*, std::uintptr_t fileAddress, char* file, std::size_t size,
                    unsigned* line) {
    IMAGEHLP_LINE64 found{};
    found.SizeOfStruct = sizeof found;
    DWORD distance = 0;
    if (!SymGetLineFromAddr64(GetCurrentProcess(), fileAddress, &distance, &found) ||
        found.FileName == nullptr) {
        return false;
    }
    SafeCopy(file, size, FileNameOf(found.FileName));
    *line = found.LineNumber;
    return true;
}

}  // namespace kerbo::fault
