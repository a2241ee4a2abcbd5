/*
 * Finds the loaded image and section of an address, and lists the loaded images, through
 * dl_iterate_phdr callbacks that get their state by a void pointer. A lookup has two steps:
 * FindContaining picks the image from its segments in memory, then FindSection reads the section
 * headers from its file. ForEachModule goes through VisitModule, which works out the address span
 * and the build id. RememberExecutablePath has to run before either, or the main executable has an
 * empty path.
 */
#include "fault/module_lookup.h"

#include <link.h>
#include <unistd.h>

#include "fault/elf_file.h"
#include "fault/safe_format.h"

namespace kerbo::fault {
namespace {

char executablePath[kModulePathSize] = "";

struct Search {
    std::uintptr_t address;
    bool found;
    char path[kModulePathSize];
    std::uintptr_t loadBias;
};

// The loader lists the main executable under an empty name, so the remembered path takes its
// place.
const char* PathOf(const dl_phdr_info* info) {
    return info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name
                                                                    : executablePath;
}

int FindContaining(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // The end is excluded, and subtracting instead of adding p_memsz to `start` cannot
        // overflow.
        if (search->address >= start && search->address - start < segment.p_memsz) {
            search->found = true;
            search->loadBias = info->dlpi_addr;
            SafeCopy(search->path, sizeof search->path, PathOf(info));
            return 1;
        }
    }
    return 0;
}

// The section holding `fileAddress`: the first allocated one whose range,
// upper end included, covers it.
bool FindSection(const char* path, std::uintptr_t fileAddress, unsigned* number,
                 std::uintptr_t* offset) {
    const ElfFile file(path);
    if (!file.ok()) return false;
    // Entry 0 of a section header table is a reserved, empty one.
    for (unsigned i = 1; i < file.sectionCount(); ++i) {
        ElfSection section{};
        if (!file.section(i, &section)) return false;
        if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_addr == 0) continue;
        // For a section at 0x1000 of size 0x500, 0x1500 still matches with offset 0x500: a call
        // that ends the section has its return address there.
        if (fileAddress >= section.sh_addr && fileAddress - section.sh_addr <= section.sh_size) {
            *number = i;
            *offset = fileAddress - section.sh_addr;
            return true;
        }
    }
    return false;
}

struct Visit {
    void (*fn)(const LoadedModule&, void*);
    void* context;
};

const unsigned char* BuildIdOf(const dl_phdr_info* info, std::size_t* size) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        const unsigned char* end = at + segment.p_memsz;
        // Notes lie back to back, name and descriptor each padded to four bytes: a 20-byte build
        // id takes 12 + 4 + 20 = 36. A note reaching past the segment's end stops the walk.
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const unsigned char* name = at + sizeof *note;
            const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
            const unsigned char* next = desc + ((note->n_descsz + 3) & ~3u);
            if (next > end) break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && name[0] == 'G' &&
                name[1] == 'N' && name[2] == 'U' && name[3] == '\0') {
                *size = note->n_descsz;
                // Points into the mapped image, so it holds only while the image stays loaded.
                return desc;
            }
            at = next;
        }
    }
    *size = 0;
    return nullptr;
}

int VisitModule(dl_phdr_info* info, std::size_t, void* data) {
    auto* visit = static_cast<Visit*>(data);
    // Starting from the extremes, an image without a loadable segment leaves `high` below `low`
    // and is skipped.
    std::uintptr_t low = ~static_cast<std::uintptr_t>(0);
    std::uintptr_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (start < low) low = start;
        if (start + segment.p_memsz > high) high = start + segment.p_memsz;
    }
    if (high <= low) return 0;
    LoadedModule module{};
    module.path = PathOf(info);
    module.start = low;
    module.size = high - low;
    // The notes lie inside a loaded segment, as the loader itself lists it.
    module.buildId = BuildIdOf(info, &module.buildIdSize);
    // `module` lives only for this call, so fn must copy what it keeps.
    visit->fn(module, visit->context);
    return 0;
}

}  // namespace

bool LookUpModule(std::uintptr_t address, ModuleAddress* out) {
    *out = ModuleAddress{};
    Search search{};
    search.address = address;
    if (address == 0) return false;
    dl_iterate_phdr(FindContaining, &search);
    if (!search.found) return false;
    SafeCopy(out->path, sizeof out->path, search.path);
    out->loadBias = search.loadBias;
    out->fileAddress = address - search.loadBias;
    // A file that cannot be read costs only the section: the image and the file address are still
    // reported.
    out->inSection = FindSection(out->path, out->fileAddress, &out->section, &out->offset);
    if (!out->inSection) {
        out->section = 0;
        out->offset = 0;
    }
    return true;
}

void ForEachModule(void (*fn)(const LoadedModule&, void*), void* context) {
    Visit visit{fn, context};
    dl_iterate_phdr(VisitModule, &visit);
}

const char* ExecutablePath() { return executablePath; }

void RememberExecutablePath() {
    // readlink adds no terminating zero, so one byte is held back for it. A longer path is cut at
    // 259 bytes, and a failure (-1) leaves the path empty.
    const ssize_t n = readlink("/proc/self/exe", executablePath, sizeof executablePath - 1);
    executablePath[n > 0 ? n : 0] = '\0';
}

const char* FileNameOf(const char* path) {
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/') name = p + 1;
    return name;
}

}  // namespace kerbo::fault
