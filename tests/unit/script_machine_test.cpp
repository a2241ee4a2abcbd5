// The host's script machine, driven through the function table a plugin
// gets, as the plugin drives it.
#include "script_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/amx.h"

namespace kerbo::testing {
namespace {

using abi::cell;
using hostsim::Script;
using hostsim::ScriptOptions;

// Fetches a function from the export table by its slot number. The cast is unchecked, so Fn must
// be the exact type of the function in that slot; a mismatch compiles and then fails at run time.
template <typename Fn>
Fn Slot(int slot) {
    return reinterpret_cast<Fn>(hostsim::AmxExportTable()[slot]);
}

const auto Allot = [](abi::Amx* amx, int cells, cell* addr, cell** phys) {
    return Slot<abi::AmxAllotFn>(abi::kAmxAllot)(amx, cells, addr, phys);
};
const auto Release = [](abi::Amx* amx, cell addr) {
    return Slot<abi::AmxReleaseFn>(abi::kAmxRelease)(amx, addr);
};
const auto GetAddr = [](abi::Amx* amx, cell addr, cell** phys) {
    return Slot<abi::AmxGetAddrFn>(abi::kAmxGetAddr)(amx, addr, phys);
};
// The size counts cells of the destination, not characters, for packed text too. The fixed 0 is
// the wide-character flag, so sources are plain bytes.
const auto SetString = [](cell* dest, const char* source, int pack, std::size_t size) {
    return Slot<abi::AmxSetStringFn>(abi::kAmxSetString)(dest, source, pack, 0, size);
};
// Here the size counts bytes of the destination, including the terminator.
const auto GetString = [](char* dest, const cell* source, std::size_t size) {
    return Slot<abi::AmxGetStringFn>(abi::kAmxGetString)(dest, source, 0, size);
};
const auto FindNative = [](abi::Amx* amx, const char* name, int* index) {
    return Slot<abi::AmxFindNativeFn>(abi::kAmxFindNative)(amx, name, index);
};
const auto FindPublic = [](abi::Amx* amx, const char* name, int* index) {
    return Slot<abi::AmxFindPublicFn>(abi::kAmxFindPublic)(amx, name, index);
};
// A count of -1 makes the machine read the list up to its entry with null members, so such a list
// must end with one.
const auto Register = [](abi::Amx* amx, const abi::NativeInfo* list, int number) {
    return Slot<abi::AmxRegisterFn>(abi::kAmxRegister)(amx, list, number);
};

// Builds the script most tests share. The order of the native names matters: tests use their
// indexes (Kick is 1, n_OnPlayerConnect 2, n_OnPlayerText 3), and one relies on the table not
// being sorted.
ScriptOptions SmallScript(int heapCells = 64) {
    ScriptOptions options;
    options.name = "test";
    options.publics = {"OnGameModeInit", "Kerbo_Interface_Function"};
    options.nativeNames = {"SendClientMessage", "Kick", "n_OnPlayerConnect", "n_OnPlayerText"};
    options.dataCells = 16;
    options.heapCells = heapCells;
    return options;
}

// The function address a native-table entry holds, read as the plugin does.
std::uintptr_t EntryAddress(abi::Amx* amx, int index) {
    // The header gives the table as an offset from the base and the size of one entry, so the
    // entry is found by byte arithmetic. The address is copied out with memcpy because an entry
    // need not be aligned for a pointer.
    const auto* header = reinterpret_cast<const abi::AmxHeader*>(amx->base);
    std::uintptr_t address;
    std::memcpy(&address, amx->base + header->natives + index * header->defsize, sizeof address);
    return address;
}

// Returns a value that depends on params[0], the size of the arguments in bytes, so a test can
// tell both which native ran and that its parameters arrived.
cell NativeA(abi::Amx*, const cell* params) { return 100 + params[0]; }
cell NativeB(abi::Amx*, const cell*) { return 200; }

// Script addresses count bytes while physical pointers count cells, so after three cells the
// second address is 12 higher and its pointer 3 further. A release lowers the top of the heap to
// the given address, which frees everything above it.
TEST(ScriptMachineTest, AllotmentsFollowEachOtherAndReleaseGoesBackToTheAddress) {
    Script script(SmallScript());
    abi::Amx* amx = script.amx();
    cell first = -1, second = -1;
    cell* firstPhys = nullptr;
    cell* secondPhys = nullptr;
    ASSERT_EQ(Allot(amx, 3, &first, &firstPhys), abi::kAmxErrNone);
    ASSERT_EQ(Allot(amx, 2, &second, &secondPhys), abi::kAmxErrNone);
    EXPECT_EQ(second, first + 3 * 4);
    EXPECT_EQ(secondPhys, firstPhys + 3);
    EXPECT_EQ(script.heapCellsInUse(), 5);
    cell* resolved = nullptr;
    ASSERT_EQ(GetAddr(amx, second, &resolved), abi::kAmxErrNone);
    EXPECT_EQ(resolved, secondPhys);

    EXPECT_EQ(Release(amx, second), abi::kAmxErrNone);  // second first, as the invoker does
    EXPECT_EQ(script.heapCellsInUse(), 3);
    EXPECT_EQ(Release(amx, second), abi::kAmxErrNone);  // above the heap: nothing changes
    EXPECT_EQ(script.heapCellsInUse(), 3);
    EXPECT_EQ(Release(amx, first), abi::kAmxErrNone);
    EXPECT_EQ(script.heapCellsInUse(), 0);

    const std::vector<hostsim::HeapEvent>& log = script.heapLog();
    // Two allotments and three releases. A release that frees nothing is logged too, with 0 cells,
    // and otherwise the count is what was given back: 2 for the second block and 3 for the first.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, hostsim::HeapEvent::kAllot);
    EXPECT_EQ(log[0].cells, 3);
    EXPECT_EQ(log[0].addr, first);
    EXPECT_EQ(log[2].kind, hostsim::HeapEvent::kRelease);
    EXPECT_EQ(log[2].addr, second);
    EXPECT_EQ(log[2].cells, 2);
    EXPECT_EQ(log[3].cells, 0);
    EXPECT_EQ(log[4].cells, 3);
}

TEST(ScriptMachineTest, AllotFailsWithoutTouchingItsOutputsWhenTheHeapIsFull) {
    // Past the stack the reference machine's room check wraps round and
    // reports success: so does this one, handing out a spare area outside the
    // script and keeping the overflow for the host to report.
    enum Outcome { kFits, kFails, kOverflows };
    // All four numbers are in cells. A limit of -1 leaves the test limit unset, and before is
    // allotted first, so that ask meets a partly filled heap: with 8 cells and 5 in use, asking
    // for 4 overflows the 3 that are free.
    struct Case {
        const char* what;
        int heapCells, limit, before, ask;
        Outcome outcome;
    };
    const Case cases[] = {
        {"fills the heap exactly", 8, -1, 0, 8, kFits},
        {"one cell past the stack", 8, -1, 0, 9, kOverflows},
        {"past the stack after earlier allotments", 8, -1, 5, 4, kOverflows},
        {"up to the test limit", 64, 6, 2, 4, kFits},
        {"past the test limit", 64, 6, 2, 5, kFails},
        {"a negative count", 8, -1, 0, -1, kFails},
    };
    for (const Case& c : cases) {
        Script script(SmallScript(c.heapCells));
        if (c.limit >= 0) script.setHeapLimitCells(c.limit);
        cell addr = 0;
        cell* phys = nullptr;
        if (c.before > 0) {
            ASSERT_EQ(Allot(script.amx(), c.before, &addr, &phys), 0) << c.what;
        }
        // Both outputs start with recognisable values, the pointer aimed at outAddr itself, so the
        // failing cases can show that neither was written.
        cell outAddr = -77;
        cell* outPhys = reinterpret_cast<cell*>(&outAddr);
        const int error = Allot(script.amx(), c.ask, &outAddr, &outPhys);
        EXPECT_EQ(error == abi::kAmxErrNone, c.outcome != kFails) << c.what;
        EXPECT_EQ(script.heapLog().back().succeeded, c.outcome != kFails) << c.what;
        EXPECT_EQ(script.heapLog().back().overflowed, c.outcome == kOverflows) << c.what;
        EXPECT_EQ(script.heapOverflow() != nullptr, c.outcome == kOverflows) << c.what;
        if (c.outcome == kFits) {
            EXPECT_EQ(script.heapCellsInUse(), c.before + c.ask) << c.what;
        } else if (c.outcome == kFails) {
            EXPECT_NE(error, abi::kAmxErrNone) << c.what;
            EXPECT_EQ(outAddr, -77) << c.what;
            EXPECT_EQ(outPhys, reinterpret_cast<cell*>(&outAddr)) << c.what;
            EXPECT_EQ(script.heapCellsInUse(), c.before) << c.what;
        } else {
            // An overflow looks like success to the caller, so only this record reveals it. The
            // heap in use does not grow, as the cells handed out are not part of it.
            EXPECT_EQ(script.heapOverflow()->cells, c.ask) << c.what;
            EXPECT_EQ(script.heapOverflow()->freeCells, c.heapCells - c.before) << c.what;
            // The spare area takes the writes; the address is none of the script's.
            for (int i = 0; i < c.ask; ++i) outPhys[i] = 1;
            cell* resolved = nullptr;
            EXPECT_NE(GetAddr(script.amx(), outAddr, &resolved), abi::kAmxErrNone) << c.what;
            EXPECT_EQ(script.heapCellsInUse(), c.before) << c.what;
            // The record stays until it is cleared.
            script.clearHeapOverflow();
            EXPECT_EQ(script.heapOverflow(), nullptr) << c.what;
        }
    }
}

// Each round logs two events, so the loop produces six times the limit. The size is only checked
// to lie between half the limit and the limit, which leaves the log free to drop old events in
// batches.
TEST(ScriptMachineTest, TheHeapLogKeepsOnlyTheLatestEvents) {
    Script script(SmallScript());
    abi::Amx* amx = script.amx();
    const std::size_t rounds = hostsim::kHeapLogLimit * 3;
    for (std::size_t i = 0; i < rounds; ++i) {
        cell addr = 0;
        cell* phys = nullptr;
        // The count runs through 1 to 7, so the last allotment in the log can be matched to the
        // last round and not merely to some earlier one.
        ASSERT_EQ(Allot(amx, static_cast<int>(i % 7) + 1, &addr, &phys), abi::kAmxErrNone);
        ASSERT_EQ(Release(amx, addr), abi::kAmxErrNone);
    }
    const std::vector<hostsim::HeapEvent>& log = script.heapLog();
    EXPECT_LE(log.size(), hostsim::kHeapLogLimit);
    EXPECT_GE(log.size(), hostsim::kHeapLogLimit / 2);
    ASSERT_EQ(log.back().kind, hostsim::HeapEvent::kRelease);
    EXPECT_EQ(log[log.size() - 2].kind, hostsim::HeapEvent::kAllot);
    EXPECT_EQ(log[log.size() - 2].cells, static_cast<int>((rounds - 1) % 7) + 1);
}

// With two cells allotted, heap and heap + 4 are in use and heap + 8 is the first address beyond
// them. An address inside the range is still refused when it is not a multiple of the cell size,
// as heap + 2 is.
TEST(ScriptMachineTest, GetAddrRefusesAddressesOutsideDataAndHeapInUse) {
    Script script(SmallScript());
    abi::Amx* amx = script.amx();
    cell heap = 0;
    cell* phys = nullptr;
    ASSERT_EQ(Allot(amx, 2, &heap, &phys), abi::kAmxErrNone);
    struct Case {
        const char* what;
        cell addr;
        bool valid;
    };
    const Case cases[] = {
        {"static data", 0, true},
        {"last heap cell in use", heap + 4, true},
        {"just above the heap", heap + 8, false},
        {"negative", -4, false},
        {"not cell aligned", heap + 2, false},
        {"far away", 0x7FFFFFF0, false},
    };
    for (const Case& c : cases) {
        // The pointer starts non-null, so finding it null proves that a refusal clears it. This
        // differs from a failed allotment, which leaves its outputs alone.
        cell* out = reinterpret_cast<cell*>(&heap);
        const int error = GetAddr(amx, c.addr, &out);
        EXPECT_EQ(error == abi::kAmxErrNone, c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(out, nullptr) << c.what;
        }
    }
}

// Unpacked text takes one cell per byte and packed text four bytes per cell, the first in the
// highest byte. Both keep room for the terminator: two packed cells hold 8 bytes, so ABCDEFGHIJ is
// cut to the 7 bytes ABCDEFG, and the second cell becomes 0x45464700.
TEST(ScriptMachineTest, SetStringStoresBytesUnpackedOrPackedCutToTheSize) {
    struct Case {
        const char* what;
        std::string text;
        int pack;
        std::size_t size;
        std::vector<cell> cells;  // what must be written, then an untouched cell
    };
    const Case cases[] = {
        {"unpacked", "AB", 0, 3, {'A', 'B', 0}},
        // Through a signed char, as the reference copies.
        {"unpacked GBK bytes are sign-extended",
         "\xC8\xFC\xB3\xB5",
         0,
         5,
         {static_cast<cell>(0xFFFFFFC8u), static_cast<cell>(0xFFFFFFFCu),
          static_cast<cell>(0xFFFFFFB3u), static_cast<cell>(0xFFFFFFB5u), 0}},
        {"unpacked cut to size - 1", "abcdef", 0, 4, {'a', 'b', 'c', 0}},
        {"unpacked empty", "", 0, 1, {0}},
        {"packed, first byte highest", "ABCDE", 1, 2, {0x41424344, 0x45000000}},
        {"packed cut to 4 * size - 1", "ABCDEFGHIJ", 1, 2, {0x41424344, 0x45464700}},
        {"packed GBK", "\xC8\xFC", 1, 1, {static_cast<cell>(0xC8FC0000u)}},
    };
    for (const Case& c : cases) {
        // One cell more than the expected output, all filled with a pattern, so a write past the
        // given size shows in the last cell.
        std::vector<cell> dest(c.cells.size() + 1, 0x5A5A5A5A);
        EXPECT_EQ(SetString(dest.data(), c.text.c_str(), c.pack, c.size), abi::kAmxErrNone)
            << c.what;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(dest[i], c.cells[i]) << c.what << " cell " << i;
        }
        EXPECT_EQ(dest.back(), 0x5A5A5A5A) << c.what << ": wrote past its size";
    }
}

// The first cell alone decides the form. A value that fits in one byte, such as 'h', means
// unpacked; a larger one, such as 0x41424344, means packed and is read from its highest byte down.
// The sign-extended 0xFFFFFFC8 is therefore taken as the four bytes FF FF FF C8.
TEST(ScriptMachineTest, GetStringReadsBothFormsAndCopiesAtMostSizeMinusOneBytes) {
    struct Case {
        const char* what;
        std::vector<cell> cells;
        std::size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"unpacked", {'h', 'i', 0}, 16, "hi"},
        {"unpacked GBK", {0xC8, 0xFC, 0xB3, 0xB5, 0}, 16, "\xC8\xFC\xB3\xB5"},
        {"unpacked cut", {0xC8, 0xFC, 0xB3, 0xB5, 0}, 3, "\xC8\xFC"},
        {"packed", {0x41424344, 0x45000000}, 16, "ABCDE"},
        {"packed GBK", {static_cast<cell>(0xC8FCB3B5u), 0}, 16, "\xC8\xFC\xB3\xB5"},
        {"packed cut", {0x41424344, 0x45000000}, 4, "ABC"},
        // What amx_SetString made of a text that begins with a GBK byte.
        {"a sign-extended first cell reads as packed",
         {static_cast<cell>(0xFFFFFFC8u), static_cast<cell>(0xFFFFFFFCu), 0},
         16,
         "\xFF\xFF\xFF\xC8\xFF\xFF\xFF\xFC"},
        {"size 1 gives the empty text", {'h', 'i', 0}, 1, ""},
        // 23 bytes of a longer text with a limit of 24.
        {"name limit", std::vector<cell>(25, 'n'), 24, std::string(23, 'n')},
    };
    for (const Case& c : cases) {
        char dest[32];
        std::memset(dest, 'X', sizeof dest);
        EXPECT_EQ(GetString(dest, c.cells.data(), c.size), abi::kAmxErrNone) << c.what;
        EXPECT_EQ(std::string(dest), c.expected) << c.what;
        // The terminator sits at index expected.size(), so the byte after it must still hold the
        // fill. The buffer has to stay longer than the longest expected text plus two.
        EXPECT_EQ(dest[c.expected.size() + 1], 'X') << c.what << ": wrote past the terminator";
    }
}

TEST(ScriptMachineTest, PushedTextsRoundTripThroughTheScriptMemory) {
    Script script(SmallScript());
    // A text that begins with ASCII reads back whole, GBK bytes and all.
    const std::string gbk = "race \xC8\xFC\xB3\xB5";
    const cell addr = script.pushText(gbk);
    ASSERT_GE(addr, 0);
    // One cell per byte and one for the terminator: 5 ASCII bytes and 4 GBK bytes take 10 cells.
    EXPECT_EQ(script.heapCellsInUse(), static_cast<int>(gbk.size()) + 1);
    std::string read;
    ASSERT_TRUE(script.readText(addr, &read));
    EXPECT_EQ(read, gbk);
    EXPECT_EQ(script.cells(addr, 6)[5], static_cast<cell>(0xFFFFFFC8u));  // sign-extended
    // This address is just past the terminator, at the top of the heap, where nothing is in use
    // and so nothing can be read.
    EXPECT_FALSE(script.readText(addr + 4 * static_cast<cell>(gbk.size() + 1), &read));
    script.releaseTo(addr);
    EXPECT_EQ(script.heapCellsInUse(), 0);
    // One that begins with a GBK byte looks packed to the server's reading.
    const cell gbkFirst = script.pushText("\xC8\xFC");
    // The read itself succeeds and only the text is wrong, so the return value does not show that
    // a text came back unchanged.
    ASSERT_TRUE(script.readText(gbkFirst, &read));
    EXPECT_NE(read, "\xC8\xFC");
    script.releaseTo(gbkFirst);
    // A text that does not fit allots nothing.
    EXPECT_EQ(script.pushText(std::string(64, 'x')), -1);
    // The 64 characters need 65 cells and the heap has 64. Unlike a plain allotment of that size,
    // pushText gives -1 and leaves no overflow record behind.
    EXPECT_EQ(script.heapCellsInUse(), 0);
    EXPECT_EQ(script.heapOverflow(), nullptr);
}

// Names are matched with their case, and publics and natives have separate tables, so Kick is not
// found as a public. The sorted order is by byte value, which puts capitals before the names that
// begin with n.
TEST(ScriptMachineTest, FindNativeAndFindPublicGiveTheTableIndexOrTheMissingIndex) {
    // amx_FindNative searches by halves: in a sorted table it finds every name.
    ScriptOptions sorted = SmallScript();
    sorted.nativeNames = {"Kick", "SendClientMessage", "n_OnPlayerConnect", "n_OnPlayerText"};
    Script script(sorted);
    struct Case {
        bool isPublic;
        const char* name;
        int index;
    };
    const Case cases[] = {
        {false, "SendClientMessage", 1},
        {false, "n_OnPlayerText", 3},
        {false, "Kick", 0},
        {false, "n_OnPlayerConnect", 2},
        {false, "Missing", abi::kNotFoundIndex},
        {false, "sendclientmessage", abi::kNotFoundIndex},
        {true, "Kerbo_Interface_Function", 1},
        {true, "Kick", abi::kNotFoundIndex},
    };
    for (const Case& c : cases) {
        // The start value is neither a valid index nor the missing one, so the check proves that
        // the index is written on failure as well.
        int index = -5;
        const int error = c.isPublic ? FindPublic(script.amx(), c.name, &index)
                                     : FindNative(script.amx(), c.name, &index);
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(error == abi::kAmxErrNone, c.index != abi::kNotFoundIndex) << c.name;
    }
    EXPECT_TRUE(script.hasPublic("OnGameModeInit"));
    EXPECT_FALSE(script.hasPublic("n_OnPlayerText"));

    // In the unsorted table of SmallScript the search misses names it holds.
    Script unsorted(SmallScript());
    // Of the four entries the search looks at index 1 first, which is Kick. SendClientMessage
    // sorts after it, so the search goes on in the upper half and never sees index 0, where the
    // name is. Kick itself is found at once.
    int index = -5;
    EXPECT_EQ(FindNative(unsorted.amx(), "SendClientMessage", &index), abi::kAmxErrNotFound);
    EXPECT_EQ(index, abi::kNotFoundIndex);
    EXPECT_EQ(FindNative(unsorted.amx(), "Kick", &index), abi::kAmxErrNone);
    EXPECT_EQ(index, 1);
}

// The result describes the whole native table, not the list passed in: registering can bind
// entries and still return the not-found error because others remain unbound. Entries that are
// already bound keep their function, so the order of registrations decides who wins.
TEST(ScriptMachineTest, RegisterBindsUnboundEntriesByNameAndReportsWhatStaysUnbound) {
    Script script(SmallScript());
    abi::Amx* amx = script.amx();
    ASSERT_TRUE(script.bindNative("Kick", &NativeB));  // as the server binds its own

    const abi::NativeInfo callbacks[] = {
        {"n_OnPlayerConnect", &NativeA},
        {"Kick", &NativeA},  // Kick is bound: stays NativeB
        {"n_OnPlayerText", &NativeA},
        {nullptr, nullptr},
    };
    // The first entry only: n_OnPlayerText and SendClientMessage stay unbound.
    EXPECT_EQ(Register(amx, callbacks, 1), abi::kAmxErrNotFound);
    EXPECT_EQ(EntryAddress(amx, 2), reinterpret_cast<std::uintptr_t>(&NativeA));
    // An entry without a function holds address 0. The count of 1 stopped before this name,
    // although the list contains it.
    EXPECT_EQ(EntryAddress(amx, 3), 0u);
    // Up to the empty entry.
    EXPECT_EQ(Register(amx, callbacks, -1), abi::kAmxErrNotFound);
    EXPECT_EQ(EntryAddress(amx, 3), reinterpret_cast<std::uintptr_t>(&NativeA));
    EXPECT_EQ(EntryAddress(amx, 1), reinterpret_cast<std::uintptr_t>(&NativeB));
    EXPECT_EQ(script.boundNative("SendClientMessage"), nullptr);

    // SendClientMessage is the last unbound entry, so this is the first registration that reports
    // success.
    const abi::NativeInfo server[] = {{"SendClientMessage", &NativeB}, {nullptr, nullptr}};
    EXPECT_EQ(Register(amx, server, -1), abi::kAmxErrNone);

    cell result = 0;
    ASSERT_TRUE(script.callNative("n_OnPlayerText", {7, 8}, &result));
    EXPECT_EQ(result, 100 + 8);  // params[0]: two arguments, 8 bytes
    // Unbinding makes the native uncallable again, and callNative reports that by returning false.
    EXPECT_TRUE(script.unbindNative("n_OnPlayerText"));
    EXPECT_FALSE(script.callNative("n_OnPlayerText", {7, 8}, &result));
}

TEST(ScriptMachineTest, SlotsTheMachineDoesNotProvideReturnAnError) {
    using Unsupported = int (*)();
    // The functions are called through a type without parameters, so only slots whose function
    // reads no arguments may be listed. A slot that gains a real implementation has to leave this
    // list.
    for (int slot : {0, 7, 20, 29, 43}) {
        EXPECT_NE(Slot<Unsupported>(slot)(), abi::kAmxErrNone) << slot;
    }
}

TEST(ScriptMachineTest, ScriptOfFindsTheOwnerOfAnInstance) {
    Script script(SmallScript());
    EXPECT_EQ(hostsim::ScriptOf(script.amx()), &script);
    // This instance belongs to no script and all its members are zero, so its base is null. The
    // lookup has to fail before it reads a header through that base, and it still writes the
    // missing index.
    abi::Amx stranger{};
    EXPECT_EQ(hostsim::ScriptOf(&stranger), nullptr);
    int index = 0;
    EXPECT_EQ(FindNative(&stranger, "Kick", &index), abi::kAmxErrNotFound);
    EXPECT_EQ(index, abi::kNotFoundIndex);
}

}  // namespace
}  // namespace kerbo::testing
