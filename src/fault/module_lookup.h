// Which loaded image an address lies in, found through the loader's own
// list of loaded objects: no header is read from memory at a guessed
// address, so address 0, a junk frame or an address outside every image is
// simply "not found". The section comes from the image's file on disk.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerbo::fault {

inline constexpr std::size_t kModulePathSize = 260;

struct ModuleAddress {
    char path[kModulePathSize];  // the image's file
    std::uintptr_t loadBias;     // the file's addresses + loadBias = run-time addresses
    std::uintptr_t fileAddress;  // the address as the file counts it
    unsigned section;            // in the file's section header table, from 1
    std::uintptr_t offset;       // within that section
    bool inSection;
};

// False when the address lies in no loaded image; then *out is cleared.
// True with inSection false when it lies in an image but in none of its
// sections.
bool LookUpModule(std::uintptr_t address, ModuleAddress* out);

struct LoadedModule {
    const char* path;
    std::uintptr_t start;          // lowest mapped address
    std::uintptr_t size;           // up to the end of the highest segment
    const unsigned char* buildId;  // the GNU build id, or nullptr
    std::size_t buildIdSize;
};

// Calls fn for each loaded image, main executable first.
void ForEachModule(void (*fn)(const LoadedModule& module, void* context), void* context);

// The executable's path, taken once (at installation, not for the signal
// handler) from the system.
const char* ExecutablePath();
void RememberExecutablePath();

// The part after the last '/'.
const char* FileNameOf(const char* path);

}  // namespace kerbo::fault
