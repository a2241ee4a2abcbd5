// Which loaded image an address lies in, on Windows: VirtualQuery says
// whether the address belongs to a mapped image at all (MEM_IMAGE) before
// any header is read, and every header read is checked, so address 0, a
// junk frame or a heap address is "not found" and never faults again.
//
// The symbol handler works with run-time addresses, so here the address "as
// the file counts it" is the run-time address itself (load bias 0).
#include "fault/module_lookup.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstring>

#include "fault/safe_format.h"
#include "fault/safe_memory.h"

namespace kerbo::fault {
namespace {

char executablePath[kModulePathSize];

template <typename T>
bool Read(std::uintptr_t address, T* out) {
    return ReadMemory(address, out, sizeof *out);
}

// The image's headers, from its base: the MZ and PE signatures must be there.
bool ReadImageHeaders(std::uintptr_t base, IMAGE_FILE_HEADER* file, std::uintptr_t* sections) {
    IMAGE_DOS_HEADER dos{};
    if (!Read(base, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) return false;
    const std::uintptr_t nt = base + static_cast<std::uintptr_t>(dos.e_lfanew);
    DWORD signature = 0;
    if (!Read(nt, &signature) || signature != IMAGE_NT_SIGNATURE) return false;
    if (!Read(nt + sizeof signature, file)) return false;
    *sections = nt + sizeof signature + sizeof *file + file->SizeOfOptionalHeader;
    return true;
}

}  // namespace

bool LookUpModule(std::uintptr_t address, ModuleAddress* out) {
    std::memset(out, 0, sizeof *out);
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || region.Type != MEM_IMAGE ||
        region.AllocationBase == nullptr) {
        return false;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), out->path,
                                            sizeof out->path);
    if (length == 0 || length >= sizeof out->path) {
        std::memset(out, 0, sizeof *out);
        return false;
    }
    out->fileAddress = address;
    IMAGE_FILE_HEADER file{};
    std::uintptr_t sections = 0;
    if (!ReadImageHeaders(base, &file, &sections)) {
        std::memset(out, 0, sizeof *out);
        return false;
    }
    const std::uintptr_t rva = address - base;
    for (unsigned i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!Read(sections + i * sizeof section, &section)) break;
        const std::uintptr_t start = section.VirtualAddress;
        const std::uintptr_t size = section.SizeOfRawData > section.Misc.VirtualSize
                                        ? section.SizeOfRawData
                                        : section.Misc.VirtualSize;
        // The upper bound is inclusive, as the report has always counted it.
        if (rva >= start && rva <= start + size) {
            out->section = i + 1;
            out->offset = rva - start;
            out->inSection = true;
            return true;
        }
    }
    return true;
}

void ForEachModule(void (*fn)(const LoadedModule& module, void* context), void* context) {
    HMODULE modules[512];
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) return;
    const DWORD count = needed / sizeof modules[0];
    for (DWORD i = 0; i < count && i < sizeof modules / sizeof modules[0]; ++i) {
        char path[kModulePathSize];
        MODULEINFO info{};
        if (GetModuleFileNameA(modules[i], path, sizeof path) == 0 ||
            !K32GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof info)) {
            continue;
        }
        fn(LoadedModule{path, reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll), info.SizeOfImage,
                        nullptr, 0},
           context);
    }
}

const char* ExecutablePath() { return executablePath; }

void RememberExecutablePath() {
    const DWORD length = GetModuleFileNameA(nullptr, executablePath, sizeof executablePath);
    if (length == 0 || length >= sizeof executablePath) executablePath[0] = '\0';
}

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

}  // namespace kerbo::fault
