// The host's script machine. A script image is laid out as a real compiled
// script is: header, publics table, natives table, name table, then the data
// segment with the heap growing up from `hlw` and the stack growing down from
// `stp`. No script code runs here, so the stack stays empty (stk == stp) and
// the heap may grow until it meets it. One zero cell past `stp` ends every
// text that runs off the end of the segment.
//
// Where the reference machine is less kind than a careful one, this one
// follows it: amx_FindNative is a binary search over the table as laid out,
// amx_SetString copies through a signed char (bytes of 0x80 and up become
// 0xFFFFFFxx), amx_GetString takes a first cell above 0x00FFFFFF for a packed
// text, and an amx_Allot past the stack "succeeds" (see HeapOverflow).
#include "script_machine.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <unordered_map>

namespace kerbo::hostsim {
namespace {

using abi::Amx;
using abi::AmxFuncStub;
using abi::AmxHeader;
using abi::cell;
using abi::ucell;

// Returned by the function-table slots this machine does not provide.
constexpr int kErrUnsupported = 27;

constexpr int kCellBytes = static_cast<int>(sizeof(cell));
constexpr int kStubBytes = static_cast<int>(sizeof(AmxFuncStub));

// Rounds a non-negative value up to a multiple: AlignUp(61, 8) is 68 / 8 * 8 = 64.
int AlignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

// One script's whole state. amx.base points into image and the registry holds the address of amx,
// so a Machine must stay where it is, and image must not be resized once BuildImage has run.
struct Machine {
    Script* owner = nullptr;
    std::string name;
    std::vector<std::uint64_t> image;  // 8-byte aligned storage for the whole image
    Amx amx{};
    std::vector<std::string> nativeNames;
    std::map<std::string, int, std::less<>> publicIndex;
    std::map<std::string, int, std::less<>> nativeIndex;
    std::vector<HeapEvent> heapLog;
    int heapLimitCells = INT_MAX;
    std::optional<HeapOverflow> overflow;
    // Each area is a vector of its own, so adding another leaves the cell pointers handed out
    // earlier valid. They last until clearHeapOverflow or the end of the script.
    std::vector<std::vector<cell>> spill;  // the areas overflowing allotments got

    // The log keeps the latest events only: a long run must not grow the
    // host (and stall on reallocations) while it measures the plugin.
    void record(const HeapEvent& event) {
        // Dropping half the log at once keeps the costly shift of the remaining events rare.
        // Positions in the log do not survive it.
        if (heapLog.size() >= kHeapLogLimit) {
            heapLog.erase(heapLog.begin(), heapLog.begin() + kHeapLogLimit / 2);
        }
        heapLog.push_back(event);
    }

    unsigned char* base() { return reinterpret_cast<unsigned char*>(image.data()); }
    const AmxHeader& header() const { return *reinterpret_cast<const AmxHeader*>(image.data()); }
    unsigned char* data() { return base() + header().dat; }

    // The function's address sits at the start of the table entry, and zero there means unbound,
    // which Register relies on. Copying with memcpy asks no alignment of the entry.
    std::uintptr_t nativeAddress(int index) {
        std::uintptr_t address;
        std::memcpy(&address, base() + header().natives + index * header().defsize, sizeof address);
        return address;
    }
    const char* nativeNameAt(int index) {
        AmxFuncStub stub;
        std::memcpy(&stub, base() + header().natives + index * header().defsize, sizeof stub);
        return reinterpret_cast<const char*>(base() + stub.nameofs);
    }
    void setNativeAddress(int index, std::uintptr_t address) {
        std::memcpy(base() + header().natives + index * header().defsize, &address, sizeof address);
    }

    // Script addresses that hold script data: static data and the heap in use
    // below `hea`, the stack from `stk` to `stp`.
    bool inUse(std::int64_t begin, std::int64_t end) const {
        // The range is half-open, in bytes from the start of the data segment. One that reaches
        // from the heap across the free gap fits neither test below, and with an empty stack the
        // second test passes only an empty range at stp.
        if (begin < 0 || begin % kCellBytes != 0 || end < begin) return false;
        return end <= amx.hea || (begin >= amx.stk && end <= amx.stp);
    }
};

// Holds no ownership: the Script constructor adds its machine and the destructor removes it.
// Access is not locked, so calls that look up a machine must not run concurrently.
std::unordered_map<const Amx*, Machine*>& Registry() {
    static std::unordered_map<const Amx*, Machine*> registry;
    return registry;
}

// The last machine looked up: a callback's natives all ask for the same
// one, and a server finds its machine without any lookup.
struct LastMachine {
    const Amx* amx = nullptr;
    Machine* machine = nullptr;
};
LastMachine& Last() {
    static LastMachine last;
    return last;
}

Machine* MachineOf(const Amx* amx) {
    LastMachine& last = Last();
    if (amx != nullptr && amx == last.amx) return last.machine;
    const auto found = Registry().find(amx);
    Machine* machine = found == Registry().end() ? nullptr : found->second;
    // Only hits are remembered. A miss must not be, or a script later registered at the same
    // address would stay unknown.
    if (machine != nullptr) last = {amx, machine};
    return machine;
}

// Works out all offsets first, because the image needs its full size before anything can be
// written, then fills in the header, tables and names. Header offsets count from the start of the
// image.
void BuildImage(Machine& m, const ScriptOptions& options) {
    const int publicCount = static_cast<int>(options.publics.size());
    const int nativeCount = static_cast<int>(options.nativeNames.size());

    int offset = static_cast<int>(sizeof(AmxHeader));
    const int publics = offset;
    offset += publicCount * kStubBytes;
    const int natives = offset;
    offset += nativeCount * kStubBytes;
    const int nametable = offset;
    std::size_t longestName = 0;
    offset += 2;  // the name table opens with the length of its longest name
    std::vector<int> publicNameOffsets, nativeNameOffsets;
    for (const std::string& n : options.publics) {
        publicNameOffsets.push_back(offset);
        offset += static_cast<int>(n.size()) + 1;
        longestName = std::max(longestName, n.size());
    }
    for (const std::string& n : options.nativeNames) {
        nativeNameOffsets.push_back(offset);
        offset += static_cast<int>(n.size()) + 1;
        longestName = std::max(longestName, n.size());
    }
    const int dat = AlignUp(offset, 8);
    const int hea = dat + options.dataCells * kCellBytes;
    const int stp = hea + options.heapCells * kCellBytes;
    const int imageBytes = stp + kCellBytes;  // the terminating zero cell
    // assign fills the storage with zeros, so static data, heap and the cell past stp all start at
    // zero without further writes.
    m.image.assign(static_cast<std::size_t>(AlignUp(imageBytes, 8) / 8), 0);

    AmxHeader header{};
    header.size = hea;
    header.magic = abi::kAmxMagic;
    header.file_version = 8;
    header.amx_version = 8;
    header.defsize = static_cast<std::int16_t>(kStubBytes);
    header.cod = dat;  // no code
    header.dat = dat;
    header.hea = hea;
    header.stp = stp;
    header.publics = publics;
    header.natives = natives;
    header.libraries = nametable;
    header.pubvars = nametable;
    header.tags = nametable;
    header.nametable = nametable;
    unsigned char* base = m.base();
    std::memcpy(base, &header, sizeof header);

    const auto longest = static_cast<std::uint16_t>(longestName);
    std::memcpy(base + nametable, &longest, sizeof longest);
    auto writeTable = [&](int table, const std::vector<std::string>& names,
                          const std::vector<int>& nameOffsets) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            AmxFuncStub stub{};
            stub.address = 0;
            stub.nameofs = static_cast<std::uint32_t>(nameOffsets[i]);
            std::memcpy(base + table + static_cast<int>(i) * kStubBytes, &stub, sizeof stub);
            // The extra byte is the terminating zero, which FindNative needs when it compares
            // names in the image with strcmp.
            std::memcpy(base + nameOffsets[i], names[i].c_str(), names[i].size() + 1);
        }
    };
    writeTable(publics, options.publics, publicNameOffsets);
    writeTable(natives, options.nativeNames, nativeNameOffsets);

    // emplace keeps the entry already there, so for a repeated name the indexes hold its first
    // position.
    for (int i = 0; i < publicCount; ++i) m.publicIndex.emplace(options.publics[i], i);
    for (int i = 0; i < nativeCount; ++i) m.nativeIndex.emplace(options.nativeNames[i], i);
    m.nativeNames = options.nativeNames;

    m.amx.base = base;
    m.amx.data = nullptr;  // the data segment follows the header at `dat`
    // From here on addresses count from dat, not from the start of the image. With 10 data cells
    // and 100 heap cells, hlw and hea are 40, and stp and stk are 440.
    m.amx.hlw = hea - dat;
    m.amx.hea = m.amx.hlw;
    m.amx.stp = stp - dat;
    m.amx.stk = m.amx.stp;
    m.amx.frm = m.amx.stk;
}

// --- The script-machine functions of the table ---------------------------

int Allot(Amx* amx, int cells, cell* amxAddr, cell** physAddr) {
    Machine* m = MachineOf(amx);
    if (m == nullptr) return abi::kAmxErrParams;
    HeapEvent event{HeapEvent::kAllot, cells, 0, false};
    // Worked out in 64 bits because the byte count may not fit a cell: 0x40000000 cells are
    // 0x100000000 bytes, which would wrap to 0 in 32 bits and look like a request that fits.
    const std::int64_t newHea =
        static_cast<std::int64_t>(amx->hea) + static_cast<std::int64_t>(cells) * kCellBytes;
    const int inUse = (amx->hea - amx->hlw) / kCellBytes;
    int error = abi::kAmxErrNone;
    // The order of the tests decides the outcome. Bad arguments go first, so no null pointer is
    // written through below, and the heap limit comes before the stack test, so a request over the
    // limit gets a memory error instead of counting as an overflow.
    if (cells < 0 || amxAddr == nullptr || physAddr == nullptr) {
        error = abi::kAmxErrParams;
    } else if (static_cast<std::int64_t>(inUse) + cells > m->heapLimitCells) {
        error = abi::kAmxErrMemory;
    } else if (newHea > amx->stk) {
        // Only the first overflow since the last clearHeapOverflow is kept, with the cells asked
        // for and the cells that were still free.
        if (!m->overflow) m->overflow = HeapOverflow{cells, (amx->stk - amx->hea) / kCellBytes, {}};
        // The caller gets real zeroed memory, one cell larger than asked, outside the image.
        // Writing there cannot disturb script data, and hea stays where it was.
        m->spill.emplace_back(static_cast<std::size_t>(cells) + 1, 0);
        // An address outside the script: the natives refuse it.
        *amxAddr = amx->stp + kCellBytes;
        *physAddr = m->spill.back().data();
        event.addr = *amxAddr;
        event.succeeded = true;
        event.overflowed = true;
        m->heapLog.push_back(event);
        return abi::kAmxErrNone;
    }
    if (error == abi::kAmxErrNone) {
        *amxAddr = amx->hea;
        *physAddr = reinterpret_cast<cell*>(m->data() + amx->hea);
        event.addr = amx->hea;
        event.succeeded = true;
        // hea moves only on this path, so a refused request leaves the heap unchanged, though it
        // is still logged with succeeded false.
        amx->hea = static_cast<cell>(newHea);
    }
    m->record(event);
    return error;
}

int Release(Amx* amx, cell amxAddr) {
    Machine* m = MachineOf(amx);
    if (m == nullptr) return abi::kAmxErrParams;
    HeapEvent event{HeapEvent::kRelease, 0, amxAddr, false};
    // Below `hlw` lies static data: the heap never shrinks into it.
    const bool valid = amxAddr >= amx->hlw;
    if (valid) {
        event.succeeded = true;
        // Frees everything from amxAddr up, not one allotment: with hea at 80, releasing 48 frees
        // 8 cells. An address at or above hea, including the one an overflowing allotment got,
        // succeeds and frees nothing.
        if (amx->hea > amxAddr) {
            event.cells = (amx->hea - amxAddr) / kCellBytes;
            amx->hea = amxAddr;
        }
    }
    m->record(event);
    return valid ? abi::kAmxErrNone : abi::kAmxErrParams;
}

int GetAddr(Amx* amx, cell amxAddr, cell** physAddr) {
    Machine* m = MachineOf(amx);
    // Checked before the machine, because the failing path below writes a null pointer through
    // physAddr.
    if (physAddr == nullptr) return abi::kAmxErrParams;
    if (m == nullptr || !m->inUse(amxAddr, static_cast<std::int64_t>(amxAddr) + kCellBytes)) {
        *physAddr = nullptr;
        return abi::kAmxErrMemory;
    }
    *physAddr = reinterpret_cast<cell*>(m->data() + amxAddr);
    return abi::kAmxErrNone;
}

// Only the first cell decides. The unpacked text C8 41, stored by SetString as 0xFFFFFFC8 and
// 0x41, therefore reads back as packed: the bytes FF FF FF C8, then the zero at the top of the
// second cell ends it.
bool IsPacked(const cell* source) { return static_cast<ucell>(source[0]) > abi::kUnpackedMax; }

// The first character lies in the highest byte of its cell. For 0x41424300, i = 0 shifts by 24 and
// gives 0x41, and i = 2 shifts by 8 and gives 0x43.
unsigned char PackedByte(const cell* source, std::size_t i) {
    const auto word = static_cast<ucell>(source[i / kCellBytes]);
    return static_cast<unsigned char>(word >> (8 * (kCellBytes - 1 - i % kCellBytes)));
}

int GetString(char* dest, const cell* source, int useWchar, std::size_t size) {
    if (dest == nullptr) return abi::kAmxErrParams;
    // size counts characters with the terminator included, so at 0 there is no room even for that
    // and dest stays untouched.
    if (size == 0) return source == nullptr ? abi::kAmxErrParams : abi::kAmxErrNone;
    auto put = [&](std::size_t i, unsigned char byte) {
        if (useWchar) {
            reinterpret_cast<wchar_t*>(dest)[i] = static_cast<wchar_t>(byte);
        } else {
            dest[i] = static_cast<char>(byte);
        }
    };
    if (source == nullptr) {
        put(0, 0);
        return abi::kAmxErrParams;
    }
    std::size_t i = 0;
    if (IsPacked(source)) {
        // Keeps the last element free for the terminator: a size of 4 takes at most 3 characters.
        // The unpacked loop does the same.
        for (; i + 1 < size; ++i) {
            const unsigned char byte = PackedByte(source, i);
            if (byte == 0) break;
            put(i, byte);
        }
    } else {
        for (; i + 1 < size && source[i] != 0; ++i) {
            if (useWchar) {
                reinterpret_cast<wchar_t*>(dest)[i] = static_cast<wchar_t>(source[i]);
            } else {
                dest[i] = static_cast<char>(static_cast<ucell>(source[i]) & 0xFFu);
            }
        }
    }
    put(i, 0);
    return abi::kAmxErrNone;
}

int SetString(cell* dest, const char* source, int pack, int useWchar, std::size_t size) {
    if (dest == nullptr || source == nullptr) return abi::kAmxErrParams;
    if (size == 0) return abi::kAmxErrNone;
    const auto* wide = reinterpret_cast<const wchar_t*>(source);
    const std::size_t length = useWchar ? std::wcslen(wide) : std::strlen(source);
    auto charAt = [&](std::size_t i) -> ucell {
        return useWchar ? static_cast<ucell>(wide[i]) : static_cast<unsigned char>(source[i]);
    };
    if (pack) {
        // size counts cells, each holding four packed characters, and one byte is kept for the
        // terminator. With size 2 the capacity is 8, so a text of 10 characters is cut to 7 and
        // fills 7 / 4 + 1 = 2 cells.
        const std::size_t capacity = size * kCellBytes;
        const std::size_t count = length < capacity ? length : capacity - 1;
        const std::size_t cells = count / kCellBytes + 1;
        // The characters are merged in with OR, so old contents must be cleared first. The bytes
        // left at zero also end the text: four characters fill one cell and need the second for
        // the terminator.
        for (std::size_t c = 0; c < cells; ++c) dest[c] = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const ucell byte = charAt(i) & 0xFFu;
            auto word = static_cast<ucell>(dest[i / kCellBytes]);
            word |= byte << (8 * (kCellBytes - 1 - i % kCellBytes));
            dest[i / kCellBytes] = static_cast<cell>(word);
        }
        return abi::kAmxErrNone;
    }
    // Unpacked text takes one cell per character, with the last cell kept for the zero, so size 4
    // holds 3 characters.
    const std::size_t count = length < size ? length : size - 1;
    for (std::size_t i = 0; i < count; ++i) {
        // Through a signed char, as the reference copies: 0xC8 becomes 0xFFFFFFC8.
        dest[i] = useWchar ? static_cast<cell>(charAt(i))
                           : static_cast<cell>(static_cast<signed char>(source[i]));
    }
    dest[count] = 0;
    return abi::kAmxErrNone;
}

// Serves publics only; a null name counts as not found. index may be null, and otherwise is
// written on failure too.
int FindIn(const std::map<std::string, int, std::less<>>& table, const char* name, int* index) {
    const auto found = name == nullptr ? table.end() : table.find(std::string_view(name));
    const bool ok = found != table.end();
    if (index != nullptr) *index = ok ? found->second : abi::kNotFoundIndex;
    return ok ? abi::kAmxErrNone : abi::kAmxErrNotFound;
}

// A binary search over the native table in the order the image lays it out,
// as the reference does: in an unsorted table it misses most names.
int FindNative(Amx* amx, const char* name, int* index) {
    Machine* m = MachineOf(amx);
    // Set before any exit, so every failing path leaves the not-found index behind.
    if (index != nullptr) *index = abi::kNotFoundIndex;
    if (m == nullptr || name == nullptr) return abi::kAmxErrNotFound;
    // In a table laid out as B, C, A, a search for A compares C, then B, and ends with high at -1,
    // although A stands at index 2.
    int low = 0;
    int high = static_cast<int>(m->nativeNames.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(m->nativeNameAt(middle), name);
        if (order == 0) {
            if (index != nullptr) *index = middle;
            return abi::kAmxErrNone;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return abi::kAmxErrNotFound;
}

int FindPublic(Amx* amx, const char* name, int* index) {
    Machine* m = MachineOf(amx);
    if (m == nullptr) {
        if (index != nullptr) *index = abi::kNotFoundIndex;
        return abi::kAmxErrNotFound;
    }
    return FindIn(m->publicIndex, name, index);
}

const abi::NativeInfo* FindInList(const abi::NativeInfo* list, int number, const std::string& n) {
    if (list == nullptr) return nullptr;
    // A negative number means the list runs up to its first nameless entry. With a count, nameless
    // entries are skipped and the scan goes on to the count.
    for (int i = 0; number < 0 || i < number; ++i) {
        if (list[i].name == nullptr) {
            if (number < 0) break;
            continue;
        }
        if (n == list[i].name) return &list[i];
    }
    return nullptr;
}

int Register(Amx* amx, const abi::NativeInfo* list, int number) {
    Machine* m = MachineOf(amx);
    if (m == nullptr) return abi::kAmxErrParams;
    bool allBound = true;
    for (int i = 0; i < static_cast<int>(m->nativeNames.size()); ++i) {
        // An entry that is already bound keeps its function, so repeated calls only fill gaps. The
        // result speaks for the whole script: it stays not found while any native is unbound, even
        // if everything in this list was used.
        if (m->nativeAddress(i) != 0) continue;
        const abi::NativeInfo* entry = FindInList(list, number, m->nativeNames[i]);
        if (entry != nullptr && entry->func != nullptr) {
            m->setNativeAddress(i, reinterpret_cast<std::uintptr_t>(entry->func));
        } else {
            allBound = false;
        }
    }
    return allBound ? abi::kAmxErrNone : abi::kAmxErrNotFound;
}

int Unsupported() { return kErrUnsupported; }

// The function's signature is lost here, so whoever calls through the table must cast the slot
// back to the type its index stands for.
template <typename Fn>
void* Slot(Fn function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

struct Script::State {
    Machine machine;
};

Script::Script(ScriptOptions options) : state_(std::make_unique<State>()) {
    Machine& m = state_->machine;
    m.owner = this;
    m.name = options.name;
    BuildImage(m, options);
    // Comes last, when image and registers are complete: from here on the table functions can find
    // this script by the address of its Amx.
    Registry()[&m.amx] = &m;
}

Script::~Script() {
    Registry().erase(&state_->machine.amx);
    // The remembered machine must go as well. A later script could get the same Amx address, and
    // MachineOf would then return the destroyed machine without asking the registry.
    if (Last().amx == &state_->machine.amx) Last() = {};
}

abi::Amx* Script::amx() { return &state_->machine.amx; }

const std::string& Script::name() const { return state_->machine.name; }

bool Script::hasPublic(std::string_view name) const {
    return state_->machine.publicIndex.find(name) != state_->machine.publicIndex.end();
}

bool Script::bindNative(std::string_view name, abi::NativeFunction func) {
    Machine& m = state_->machine;
    const auto found = m.nativeIndex.find(name);
    if (found == m.nativeIndex.end()) return false;
    // Replaces whatever is bound, unlike Register, which leaves bound entries alone.
    m.setNativeAddress(found->second, reinterpret_cast<std::uintptr_t>(func));
    return true;
}

bool Script::unbindNative(std::string_view name) {
    Machine& m = state_->machine;
    const auto found = m.nativeIndex.find(name);
    if (found == m.nativeIndex.end()) return false;
    // Zero marks the entry as free, so a later Register may bind it again.
    m.setNativeAddress(found->second, 0);
    return true;
}

abi::NativeFunction Script::boundNative(std::string_view name) const {
    Machine& m = state_->machine;
    const auto found = m.nativeIndex.find(name);
    if (found == m.nativeIndex.end()) return nullptr;
    return reinterpret_cast<abi::NativeFunction>(m.nativeAddress(found->second));
}

bool Script::callNative(std::string_view name, const std::vector<abi::cell>& args,
                        abi::cell* result) {
    const abi::NativeFunction func = boundNative(name);
    if (func == nullptr) return false;
    std::vector<cell> params;
    params.reserve(args.size() + 1);
    // The first parameter is the size of the arguments in bytes, not their number: two arguments a
    // and b make {8, a, b}. The return value below only tells whether a function was bound; what
    // the native returned goes to result.
    params.push_back(static_cast<cell>(args.size() * sizeof(cell)));
    params.insert(params.end(), args.begin(), args.end());
    const cell value = func(amx(), params.data());
    if (result != nullptr) *result = value;
    return true;
}

abi::cell Script::pushText(std::string_view bytes) {
    if (bytes.size() >= static_cast<std::size_t>(INT_MAX / kCellBytes)) return -1;
    // One cell per byte and one for the zero, so pushing "abc" moves hea up by 16 bytes.
    const int cells = static_cast<int>(bytes.size()) + 1;
    // The host's own texts never overflow: one that does not fit is refused.
    const Amx& a = state_->machine.amx;
    if (static_cast<std::int64_t>(cells) * kCellBytes > static_cast<std::int64_t>(a.stk) - a.hea) {
        return -1;
    }
    cell addr = 0;
    cell* phys = nullptr;
    // Using Allot puts the text in the heap log and under the heap limit, so this can still fail
    // when the space check above passed. The -1 cannot be mistaken for an address, as those are
    // not negative.
    if (Allot(amx(), cells, &addr, &phys) != abi::kAmxErrNone) return -1;
    // The server pushes texts as amx_SetString copies them.
    SetString(phys, std::string(bytes).c_str(), 0, 0, bytes.size() + 1);
    return addr;
}

// The result is dropped. An address below hlw, such as the -1 of a failed pushText, leaves the
// heap as it is but is still logged.
void Script::releaseTo(abi::cell addr) { Release(amx(), addr); }

abi::cell* Script::cells(abi::cell addr, int count) {
    Machine& m = state_->machine;
    if (count < 0) return nullptr;
    // Computed in 64 bits so that a large count cannot wrap round to an end that looks valid. The
    // whole range must lie in one used area, and the pointer returned leads into the image itself.
    const std::int64_t end =
        static_cast<std::int64_t>(addr) + static_cast<std::int64_t>(count) * kCellBytes;
    if (!m.inUse(addr, end)) return nullptr;
    return reinterpret_cast<cell*>(m.data() + addr);
}

bool Script::readText(abi::cell addr, std::string* out) {
    Machine& m = state_->machine;
    out->clear();
    // Only the first cell has to be in use; the text may run on beyond hea. out is already empty
    // at this point, so a failed read leaves no old text.
    if (!m.inUse(addr, static_cast<std::int64_t>(addr) + kCellBytes)) return false;
    const auto* source = reinterpret_cast<const cell*>(m.data() + addr);
    // The zero cell past `stp` ends any text within the image.
    const std::size_t limitCells = static_cast<std::size_t>(m.amx.stp - addr) / kCellBytes + 1;
    if (IsPacked(source)) {
        // The limit includes the zero cell: from an address two cells below stp it is 3 cells, or
        // 12 packed bytes.
        for (std::size_t i = 0; i < limitCells * kCellBytes; ++i) {
            const unsigned char byte = PackedByte(source, i);
            if (byte == 0) break;
            out->push_back(static_cast<char>(byte));
        }
    } else {
        for (std::size_t i = 0; i < limitCells && source[i] != 0; ++i) {
            // Keeping the low byte undoes the sign extension of SetString: 0xFFFFFFC8 gives back
            // 0xC8.
            out->push_back(static_cast<char>(static_cast<ucell>(source[i]) & 0xFFu));
        }
    }
    return true;
}

std::vector<HeapEvent>& Script::heapLog() { return state_->machine.heapLog; }

int Script::heapCellsInUse() const {
    const Amx& a = state_->machine.amx;
    return (a.hea - a.hlw) / kCellBytes;
}

void Script::setHeapLimitCells(int cells) { state_->machine.heapLimitCells = cells; }

HeapOverflow* Script::heapOverflow() {
    std::optional<HeapOverflow>& overflow = state_->machine.overflow;
    // Points into the machine's own record, so it must not be used after clearHeapOverflow.
    return overflow ? &*overflow : nullptr;
}

void Script::clearHeapOverflow() {
    state_->machine.overflow.reset();
    // Frees the areas that overflowing allotments got, so their physical addresses must no longer
    // be in use. The next overflow is then recorded as a first one.
    state_->machine.spill.clear();
}

void** AmxExportTable() {
    static void* table[abi::kAmxExportCount] = {};
    static const bool filled = [] {
        // Runs once, on the first call. The default goes into all slots first, since doing it
        // later would wipe out the functions set below, and no slot is left null.
        for (void*& slot : table) slot = Slot(&Unsupported);
        table[abi::kAmxAllot] = Slot(&Allot);
        table[abi::kAmxFindNative] = Slot(&FindNative);
        table[abi::kAmxFindPublic] = Slot(&FindPublic);
        table[abi::kAmxGetAddr] = Slot(&GetAddr);
        table[abi::kAmxGetString] = Slot(&GetString);
        table[abi::kAmxRegister] = Slot(&Register);
        table[abi::kAmxRelease] = Slot(&Release);
        table[abi::kAmxSetString] = Slot(&SetString);
        return true;
    }();
    (void)filled;
    return table;
}

Script* ScriptOf(abi::Amx* amx) {
    Machine* m = MachineOf(amx);
    return m == nullptr ? nullptr : m->owner;
}

// Copies the bits, not the number: 1.0f becomes 0x3F800000, and CellToFloat reverses it.
abi::cell FloatToCell(float value) { return std::bit_cast<abi::cell>(value); }

float CellToFloat(abi::cell value) { return std::bit_cast<float>(value); }

}  // namespace kerbo::hostsim
