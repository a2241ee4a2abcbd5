// A small AMX script machine: instances with a header, a publics table, a
// native table, a data segment and a heap, and the script-machine function
// table that a server hands to its plugins. kerbo-host runs its scripts on it;
// the unit tests drive the plugin's invoker and callback natives against it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/amx.h"

namespace kerbo::hostsim {

struct ScriptOptions {
    std::string name;
    std::vector<std::string> publics;      // e.g. {"Kerbo_Interface_Function"}
    std::vector<std::string> nativeNames;  // the script's native table, in order
    int dataCells = 1024;                  // static data below the heap
    int heapCells = 4096;                  // the heap and stack together, as compilers default
};

// One allotment or release on a script's heap, for tests that check the
// invoker's use of the heap. A script keeps the latest kHeapLogLimit / 2 to
// kHeapLogLimit of them, oldest first.
inline constexpr std::size_t kHeapLogLimit = 4096;
struct HeapEvent {
    enum Kind { kAllot, kRelease } kind;
    int cells;       // allot: cells asked for; release: cells given back
    abi::cell addr;  // script address given (allot) or released
    bool succeeded;
    bool overflowed = false;  // allot: "succeeded" past the stack
};

// An amx_Allot larger than the room between heap and stack. The reference
// machine's room check wraps round and reports success, so the text lands on
// the script's stack; this machine hands out a spare area instead, keeps the
// first such allotment here and refuses the script's natives until it is
// cleared.
struct HeapOverflow {
    int cells;           // asked for
    int freeCells;       // room there was
    std::string native;  // the first server native called after it, if any
};

class Script {
public:
    explicit Script(ScriptOptions options);
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script();

    abi::Amx* amx();
    const std::string& name() const;
    bool hasPublic(std::string_view name) const;

    // Binds a native of the script's table to a function, as the server does
    // for its own natives and amx_Register does for a plugin's.
    bool bindNative(std::string_view name, abi::NativeFunction func);
    // Clears a native's binding again (false when the table lacks the name).
    bool unbindNative(std::string_view name);
    // The function bound to a native of the table, or nullptr.
    abi::NativeFunction boundNative(std::string_view name) const;

    // Calls a bound native with integer/float arguments already in cells;
    // returns false (and leaves *result) when the native is not bound.
    bool callNative(std::string_view name, const std::vector<abi::cell>& args, abi::cell* result);

    // Pushes a text onto the heap (unpacked, one byte per cell) and returns its
    // script address; release with releaseTo(addr). Returns -1, allotting
    // nothing, when the heap has no room.
    abi::cell pushText(std::string_view bytes);
    void releaseTo(abi::cell addr);

    // Direct pointer to `count` cells at a script address, or nullptr unless
    // all of them lie in static data, the heap in use or the stack.
    abi::cell* cells(abi::cell addr, int count);
    // Reads the zero-terminated text (packed or unpacked) at a script address,
    // bytes unchanged; false when the address is not in use.
    bool readText(abi::cell addr, std::string* out);

    // Heap bookkeeping for tests.
    std::vector<HeapEvent>& heapLog();
    int heapCellsInUse() const;
    // amx_Allot fails past this many cells in use. Without a limit the heap
    // may grow by heapCells cells, until it meets the (empty) stack.
    void setHeapLimitCells(int cells);

    // The pending overflow, or nullptr; cleared by clearHeapOverflow.
    HeapOverflow* heapOverflow();
    void clearHeapOverflow();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The function table of plugin data entry 16 (kAmxExportCount entries; the
// slots the plugin does not use hold functions that fail cleanly).
void** AmxExportTable();

// The Script that owns an instance, or nullptr.
Script* ScriptOf(abi::Amx* amx);

// Float <-> cell, as the script machine passes floats.
abi::cell FloatToCell(float value);
float CellToFloat(abi::cell value);

}  // namespace kerbo::hostsim
