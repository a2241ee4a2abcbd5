/*
 * Drives the native wrappers against a simulated server and checks what reaches the script side:
 * the arguments, the heap traffic and the log. A test builds its own FakeServer, optionally
 * replaces a native's handler with OnNative, calls wrappers in natives, then reads back the
 * recorded calls, the script's heap log and the server's log lines. The global
 * host::InterfaceScript is shared with the wrappers and decides which script a call goes to, so
 * tests change it between calls. The order of calls matters, because the first use of a native
 * settles whether and where it is found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fake_server.h"
#include "host/amx_calls.h"
#include "host/module_state.h"
#include "host/natives.h"

namespace kerbo::testing {
namespace {

using abi::cell;
using host::NativeId;
using hostsim::HeapEvent;

// Returns 77, a value the fake's own Kick does not give, so the result of a call shows which of
// the two functions ran.
cell OtherKick(abi::Amx*, const cell*) { return 77; }

TEST(InvokerTest, LooksEachNativeUpOnceAndCallsWithTheCurrentInterfaceScript) {
    FakeServer server;
    // This first call does the lookup that the later Kick calls reuse.
    natives::Kick(3);
    // Looked up once: a later change to the table entry is not seen.
    server.script().bindNative("Kick", &OtherKick);
    // The result is 1 and not 77, so the function found by the first call is still in use after
    // the rebinding.
    EXPECT_EQ(natives::Kick(4), 1);
    natives::TextDrawSetShadow(9);
    // The plugin walks the native table itself; amx_FindNative's binary
    // search would miss names in a table in first-use order.
    EXPECT_EQ(server.findNativeCalls, 0);
    // Kick(3), Kick(4) and the shadow call. ASSERT stops the test here, because the lines below
    // index into the list.
    ASSERT_EQ(server.calls.size(), 3u);
    EXPECT_EQ(server.calls[1].args, std::vector<cell>{4});
    // Recorded args start at the native's first argument. The caller passed 9; the wrapper added
    // the 1.
    EXPECT_EQ(server.calls[2].args, (std::vector<cell>{9, 1}));
    // The function found in the first script is called with the script that
    // is the interface script at the moment of the call.
    hostsim::ScriptOptions options;
    options.name = "other";
    hostsim::Script other(options);
    // A lookup kept per script would fail for this one, since it has no natives. Kick(5) arriving
    // shows that what was found belongs to the process and not to the script.
    host::InterfaceScript = other.amx();
    natives::Kick(5);
    EXPECT_EQ(server.findNativeCalls, 0);  // "other" has no natives: not looked up again
    EXPECT_EQ(server.calls.back().amx, other.amx());
    EXPECT_EQ(server.calls[0].amx, server.amx());
}

// A failed lookup is remembered just as a successful one is. Setting the script again therefore
// does not bring Kick back, while a native not yet tried is still looked up.
TEST(InvokerTest, ANativeFirstCalledWithoutInterfaceScriptStaysUnavailable) {
    FakeServer server;
    host::InterfaceScript = nullptr;
    EXPECT_EQ(natives::Kick(1), 0);
    host::InterfaceScript = server.amx();
    EXPECT_EQ(natives::Kick(1), 0);
    EXPECT_TRUE(server.CallsOf("Kick").empty());
    // Another native, first called now, is found.
    EXPECT_EQ(natives::IsPlayerConnected(1), 1);
}

TEST(InvokerTest, NoCallWhileThereIsNoInterfaceScript) {
    FakeServer server;
    // The first call succeeds, so the native is already found. The 0 after the script is cleared
    // then comes from the missing script and not from a failed lookup.
    EXPECT_EQ(natives::SendClientMessage(0, "hi"), 1);
    host::InterfaceScript = nullptr;
    EXPECT_EQ(natives::SendClientMessage(0, "hi"), 0);
    EXPECT_EQ(server.CallsOf("SendClientMessage").size(), 1u);
    // Counts both calls together: the refused one must not touch the heap at all.
    EXPECT_EQ(server.script().heapLog().size(), 2u);  // one allot, one release
}

// The script's table holds a single native. A wrapper whose native is absent returns 0, and that
// does not disturb the one that is present.
TEST(InvokerTest, ANativeTheScriptDoesNotUseIsNeverCalled) {
    FakeServer server({"SendClientMessage"});
    EXPECT_EQ(natives::Kick(1), 0);
    EXPECT_EQ(natives::SendClientMessage(1, "x"), 1);
    EXPECT_TRUE(server.CallsOf("Kick").empty());
}

TEST(InvokerTest, FixedArgumentsAndFloatsAreInTheirPlaces) {
    FakeServer server;
    natives::SendClientMessage(4, "m");
    natives::SendClientMessageToAll("m");
    natives::GameTextForPlayer(2, "~y~1/3");
    natives::TextDrawAlignment(7);
    natives::TextDrawSetShadow(7);
    natives::TextDrawSetOutline(7);
    natives::TextDrawBackgroundColor(7);
    natives::TextDrawSetProportional(7);
    // One expected call: the native's name and its full argument list, including the values the
    // wrapper fills in itself.
    struct Fixed {
        const char* native;
        std::vector<cell> args;
    };
    // Marks the places in the expected lists where a heap address stands, since its value depends
    // on the script's memory.
    const cell text = INT32_MIN;  // a script address: not compared
    const cell white = static_cast<cell>(0xFFFFFFFFu);
    const Fixed fixed[] = {
        {"SendClientMessage", {4, white, text}},
        {"SendClientMessageToAll", {white, text}},
        {"GameTextForPlayer", {2, text, 1000, 1}},
        {"TextDrawAlignment", {7, 2}},
        {"TextDrawSetShadow", {7, 1}},
        {"TextDrawSetOutline", {7, 0}},
        {"TextDrawBackgroundColor", {7, 0x000000FF}},
        {"TextDrawSetProportional", {7, 1}},
    };
    for (const Fixed& f : fixed) {
        // at(0) throws if the native was not called, which fails the test.
        std::vector<cell> args = server.CallsOf(f.native).at(0).args;
        // Overwrites the recorded address wherever the expected list has the marker. Both sizes
        // bound the loop, so a list of the wrong length is not read past its end and still fails
        // the comparison below.
        for (std::size_t i = 0; i < args.size() && i < f.args.size(); ++i) {
            if (f.args[i] == text) args[i] = text;
        }
        EXPECT_EQ(args, f.args) << f.native;
    }

    // Floats travel as the bit pattern of a cell, so CellFloat is needed to read them back.
    // Argument 3 is the second coordinate, -2.0, and argument 8 is the last value, 8.0. The values
    // differ so that a swapped position shows.
    natives::SetPlayerRaceCheckpoint(5, 1, 1.5f, -2.0f, 3.25f, 0, 0, 0, 8.0f);
    const auto checkpoint = server.CallsOf("SetPlayerRaceCheckpoint").at(0);
    ASSERT_EQ(checkpoint.args.size(), 9u);
    EXPECT_EQ(host::CellFloat(checkpoint.args[3]), -2.0f);
    EXPECT_EQ(host::CellFloat(checkpoint.args[8]), 8.0f);
}

// The script heap works as a stack: releasing an address also frees what was allotted above it.
// Releasing in reverse order keeps every block valid until its own turn.
TEST(InvokerTest, DialogTextsAreAllottedInOrderAndReleasedInReverse) {
    FakeServer server;
    std::vector<std::string> seen;
    server.OnNative(NativeId::ShowPlayerDialog, [&](abi::Amx* amx, const cell* params) {
        // params[0] holds the byte count of the arguments, so arguments start at params[1]. The
        // player, dialog and style take 1 to 3, which puts the caption, info and two button texts
        // at 4 to 7. They are read inside the handler, while their heap blocks still exist.
        for (int i = 4; i <= 7; ++i) seen.push_back(FakeServer::TextAt(amx, params[i]));
        return 1;
    });
    natives::ShowPlayerDialog(1, 0x1400, 2, "info", "OK", "");
    // The caption is not passed by the caller; the wrapper supplies it.
    EXPECT_EQ(seen, (std::vector<std::string>{"Tovrik's Race System", "info", "OK", ""}));
    const auto& heap = server.script().heapLog();
    ASSERT_EQ(heap.size(), 8u);
    // Length plus one cell for the terminator: the caption has 20 characters, "info" 4, "OK" 2,
    // and the empty button still takes 1.
    const int cells[] = {21, 5, 3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(heap[i].kind, HeapEvent::kAllot);
        EXPECT_EQ(heap[i].cells, cells[i]);
        EXPECT_EQ(heap[4 + i].kind, HeapEvent::kRelease);
        // Pairs releases with allots from the inside out: entry 4 releases entry 3, and entry 7
        // releases entry 0.
        EXPECT_EQ(heap[4 + i].addr, heap[3 - i].addr);
    }
    EXPECT_EQ(server.script().heapCellsInUse(), 0);
}

// The size of a text is its strlen plus one, so a character of several bytes takes several cells.
TEST(InvokerTest, TextsAreCopiedByteForByteAndSizedInBytes) {
    FakeServer server;
    const char* text = "{00EEEE} [赛车] 比赛";  // GBK: two bytes a character
    std::vector<cell> cells;
    server.OnNative(NativeId::SendClientMessage, [&](abi::Amx* amx, const cell* params) {
        cell* phys = nullptr;
        host::amx_GetAddr(amx, params[3], &phys);
        // Copies the cells out during the call, because the wrapper releases the block once the
        // native returns. The extra cell is the terminator checked at the end.
        cells.assign(phys, phys + std::strlen(text) + 1);
        return 1;
    });
    natives::SendClientMessage(0, text);
    EXPECT_EQ(server.CallsOf("SendClientMessage").at(0).args[1], static_cast<cell>(0xFFFFFFFF));
    ASSERT_EQ(server.script().heapLog().at(0).cells, static_cast<int>(std::strlen(text) + 1));
    // Compares the low byte of a cell with the text's byte as unsigned char; a plain char could be
    // negative and would not match.
    for (std::size_t i = 0; i < std::strlen(text); ++i) {
        EXPECT_EQ(cells[i] & 0xFF, static_cast<unsigned char>(text[i])) << i;
    }
    EXPECT_EQ(cells.back(), 0);
}

TEST(InvokerTest, FloatsFromTheServerAreMadeFinite) {
    // NaN becomes 0 and infinities the largest float of their sign, so no
    // such value reaches a file as "nan" or "inf".
    FakeServer server;
    server.OnNative(NativeId::GetPlayerPos, [](abi::Amx* amx, const cell* params) {
        const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
        // params[2] to params[4] are script addresses of the three results. amx_GetAddr turns them
        // into pointers the handler can write through.
        for (int i = 0; i < 3; ++i) {
            cell* phys = nullptr;
            host::amx_GetAddr(amx, params[2 + i], &phys);
            *phys = host::FloatCell(values[i]);
        }
        return 1;
    });
    // x starts at 1, so a result of 0 proves that it was written.
    float x = 1, y = 0, z = 0;
    EXPECT_EQ(natives::GetPlayerPos(0, x, y, z), 1);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, std::numeric_limits<float>::max());
    EXPECT_EQ(z, -std::numeric_limits<float>::max());
}

TEST(InvokerTest, ByReferenceResultsComeBackAndNamesStopAt24Bytes) {
    FakeServer server;
    server.OnNative(NativeId::GetPlayerPos, [](abi::Amx* amx, const cell* params) {
        const float values[] = {1.5f, -2.25f, 300.0f};
        for (int i = 0; i < 3; ++i) {
            cell* phys = nullptr;
            host::amx_GetAddr(amx, params[2 + i], &phys);
            *phys = host::FloatCell(values[i]);
        }
        return 1;
    });
    server.OnNative(NativeId::GetPlayerName, [](abi::Amx* amx, const cell* params) {
        cell* phys = nullptr;
        host::amx_GetAddr(amx, params[2], &phys);
        // The text has 30 characters. The limit in params[3] counts the terminator, so 24 of them
        // are written.
        host::amx_SetString(phys, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0, 0, params[3]);
        return 1;
    });
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(natives::GetPlayerPos(0, x, y, z), 1);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.25f);
    EXPECT_EQ(z, 300.0f);
    // A reference to the live log, so the GetPlayerName call further down adds its entries to it
    // as well.
    const auto& heap = server.script().heapLog();
    // Three allots for x, y and z, then three releases in reverse order.
    ASSERT_EQ(heap.size(), 6u);
    EXPECT_EQ(heap[3].addr, heap[2].addr);  // z released first
    EXPECT_EQ(heap[5].addr, heap[0].addr);

    char name[natives::kPlayerNameSize];
    natives::GetPlayerName(0, name);
    // A name of the server's full 24 bytes arrives whole.
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(server.CallsOf("GetPlayerName").at(0).args[2], 25);
    EXPECT_EQ(server.stringReads.back().limit, 25u);
    // Entry 6 is the first one after the six of GetPlayerPos: the name buffer, 24 bytes plus the
    // terminator.
    EXPECT_EQ(heap[6].cells, 25);
}

TEST(InvokerTest, AFullScriptHeapMeansNoCallAndNothingLeftAllotted) {
    FakeServer server;
    // The caption takes 21 of the 30 cells. The info text needs 24, so it fails after one block
    // was already taken, and that block must be given back.
    server.script().setHeapLimitCells(30);
    natives::ShowPlayerDialog(1, 0x1400, 0, "a long enough info text", "OK", "");
    EXPECT_TRUE(server.CallsOf("ShowPlayerDialog").empty());
    EXPECT_EQ(server.script().heapCellsInUse(), 0);
    float health = -1.0f;
    server.script().setHeapLimitCells(0);
    EXPECT_EQ(natives::GetVehicleHealth(1, health), 0);
    // On failure a by-reference result keeps the caller's value, while a name buffer is emptied,
    // as the lines below check. The starting values -1 and "x" make the two behaviours visible.
    EXPECT_EQ(health, -1.0f);
    char name[natives::kPlayerNameSize] = "x";
    EXPECT_EQ(natives::GetPlayerName(0, name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(server.CallsOf("GetVehicleHealth").empty());
}

TEST(InvokerTest, NativesAreFoundInATableOfAnyOrder) {
    std::vector<std::string> reversed;
    // Counts down with a signed int, so the loop can end at -1 after handling index 0.
    for (int i = host::kNativeCount - 1; i >= 0; --i) {
        reversed.push_back(host::NativeName(static_cast<NativeId>(i)));
    }
    FakeServer server(reversed);
    EXPECT_EQ(natives::Kick(1), 1);
    EXPECT_EQ(natives::SendClientMessage(1, "x"), 1);
    EXPECT_EQ(natives::IsPlayerConnected(1), 1);
    EXPECT_EQ(natives::SetPlayerInterior(1, 2), 1);
    EXPECT_EQ(server.calls.size(), 4u);
    EXPECT_EQ(server.findNativeCalls, 0);
}

// Pawn takes a string as packed when its first cell, read as unsigned, is above 0xFFFFFF. A
// sign-extended byte such as 0xFFFFFFD0 also passes that test, so outgoing texts use 0xD0, and the
// reader has to tell both forms apart.
TEST(InvokerTest, TextsGoOutAsUnsignedBytesAndComeBackFromEitherForm) {
    FakeServer server;
    // Server side: what its natives read with amx_GetString.
    std::string received;
    server.OnNative(NativeId::SendClientMessage, [&](abi::Amx* amx, const cell* params) {
        cell* phys = nullptr;
        host::amx_GetAddr(amx, params[3], &phys);
        EXPECT_EQ(phys[0], 0xD0);  // not 0xFFFFFFD0, which would read as packed
        received = FakeServer::TextAt(amx, params[3]);
        return 1;
    });
    natives::SendClientMessage(0, "\xD0\xA1\xC3\xF7 hi");
    EXPECT_EQ(received, "\xD0\xA1\xC3\xF7 hi");

    // The size is the room in the destination including the terminator: with 3, two bytes of text
    // come back.
    struct Case {
        const char* what;
        std::vector<cell> cells;
        std::size_t size;
        std::string expected;
    };
    // Builds the cell a signed char gives: 0xD0 is -48 and becomes 0xFFFFFFD0, while a byte below
    // 0x80 is unchanged.
    const auto ext = [](unsigned byte) {
        return static_cast<cell>(static_cast<signed char>(byte));
    };
    // A packed cell holds four bytes, highest first: 0xD0A1C3F7 gives D0 A1 C3 F7, and 0x41000000
    // gives "A" and then the terminator.
    const Case cases[] = {
        {"sign-extended bytes",
         {ext(0xD0), ext(0xA1), 'x', ext(0xC3), ext(0xF7), 0},
         16,
         "\xD0\xA1x\xC3\xF7"},
        {"sign-extended, cut", {ext(0xD0), ext(0xA1), ext(0xC3), ext(0xF7), 0}, 3, "\xD0\xA1"},
        {"unsigned bytes", {0xD0, 0xA1, 0}, 16, "\xD0\xA1"},
        {"ASCII first, sign-extended later", {'A', ext(0xD0), ext(0xA1), 0}, 16, "A\xD0\xA1"},
        {"packed",
         {static_cast<cell>(0xD0A1C3F7u), 0x41000000},
         16,
         "\xD0\xA1\xC3\xF7"
         "A"},
        {"empty", {0}, 16, ""},
    };
    for (const Case& c : cases) {
        char dest[32];
        host::ReadScriptText(c.cells.data(), dest, c.size);
        EXPECT_EQ(std::string(dest), c.expected) << c.what;
    }
}

// The server's names, which a test may change between two reads, written as
// the server writes them (amx_SetString, through a signed char).
struct NamedPlayers {
    // Indexed by player id; an id outside the list makes at() throw in the handler.
    std::vector<std::string> names{"Ann", "\xD0\xA1\xC3\xF7", "Cy"};

    // The handler keeps a pointer to this object and reads names at the time of the call. The
    // object must therefore still exist whenever the server's GetPlayerName is called, and a
    // changed name is seen at the next call.
    void Serve(FakeServer& server) {
        server.OnNative(NativeId::GetPlayerName, [this](abi::Amx* amx, const cell* params) {
            cell* phys = nullptr;
            host::amx_GetAddr(amx, params[2], &phys);
            host::amx_SetString(phys, names.at(static_cast<std::size_t>(params[1])).c_str(), 0, 0,
                                static_cast<std::size_t>(params[3]));
            return 1;
        });
    }
};

TEST(InvokerTest, ANameReaderAllotsOnceAsksTheServerAtEveryReadAndReleasesAfter) {
    FakeServer server;
    NamedPlayers players;
    players.Serve(server);
    // Empties the log so that entries 0 and 1 below are the reader's own.
    server.script().heapLog().clear();
    {
        // The inner block ends the reader's life before the heap is checked, since its destructor
        // is what releases the buffer.
        natives::PlayerNameReader reader;
        char name[natives::kPlayerNameSize];
        // NameInto returns the length in bytes, so the second name counts 4. Read returns the
        // native's own result instead.
        EXPECT_EQ(reader.NameInto(0, name), 3u);
        EXPECT_STREQ(name, "Ann");
        EXPECT_EQ(reader.NameInto(1, name), 4u);
        EXPECT_STREQ(name, "\xD0\xA1\xC3\xF7");
        // Renamed by another script: the next read has the new name.
        players.names[0] = "Bo";
        EXPECT_EQ(reader.NameInto(0, name), 2u);
        EXPECT_STREQ(name, "Bo");
        EXPECT_EQ(reader.Read(2, name), 1);
        EXPECT_STREQ(name, "Cy");
        // Still one buffer of 25 cells after four reads.
        EXPECT_EQ(server.script().heapCellsInUse(), 25);
    }
    EXPECT_EQ(server.script().heapCellsInUse(), 0);
    const auto& heap = server.script().heapLog();
    ASSERT_EQ(heap.size(), 2u);
    EXPECT_EQ(heap[0].kind, HeapEvent::kAllot);
    EXPECT_EQ(heap[0].cells, 25);
    EXPECT_EQ(heap[1].kind, HeapEvent::kRelease);
    EXPECT_EQ(heap[1].addr, heap[0].addr);
    const auto calls = server.CallsOf("GetPlayerName");
    ASSERT_EQ(calls.size(), 4u);
    for (const RecordedCall& call : calls) {
        // The same address in all the calls shows that the buffer is reused and not allotted
        // again.
        EXPECT_EQ(call.args[1], heap[0].addr);
        EXPECT_EQ(call.args[2], 25);
    }
}

TEST(InvokerTest, ANameReaderWithoutRoomReportsOnceAndCallsNothing) {
    FakeServer server;
    NamedPlayers players;
    players.Serve(server);
    abi::Amx* amx = server.amx();
    // hea and stk are byte offsets into the script's memory and a cell is 4 bytes, so this is the
    // free space in cells.
    const int room = (amx->stk - amx->hea) / 4;
    cell filler = 0;
    cell* phys = nullptr;
    // Leaves 20 free cells, 5 short of the 25 a name needs.
    ASSERT_EQ(host::amx_Allot(amx, room - 20, &filler, &phys), abi::kAmxErrNone);
    // Two readers in turn, four failed reads, one log line: what has been reported is remembered
    // beyond the life of a reader.
    for (int list = 0; list < 2; ++list) {
        natives::PlayerNameReader reader;
        char name[natives::kPlayerNameSize] = "x";
        EXPECT_EQ(reader.NameInto(0, name), 0u);
        EXPECT_STREQ(name, "");
        // Puts text back so that the clearing done by Read is seen separately from that of
        // NameInto.
        std::strcpy(name, "x");
        EXPECT_EQ(reader.Read(2, name), 0);
        EXPECT_STREQ(name, "");
    }
    EXPECT_TRUE(server.CallsOf("GetPlayerName").empty());
    EXPECT_EQ(server.log,
              std::vector<std::string>{"    > Kerbo: The interface script's heap is too small: "
                                       "GetPlayerName needs 25 cells, 20 are free; not called."});
    // The shortage is found without an allotment that overflows the heap.
    EXPECT_EQ(server.script().heapOverflow(), nullptr);
    host::amx_Release(amx, filler);
}

TEST(InvokerTest, ANameReaderDecodesEveryFormAsGetPlayerNameReadsIt) {
    FakeServer server;
    const auto ext = [](unsigned byte) {
        return static_cast<cell>(static_cast<signed char>(byte));
    };
    struct Case {
        const char* what;
        std::vector<cell> cells;  // what the server writes
        std::string expected;
    };
    // The long cases have no terminator within their cells, so the 24-byte limit ends the text:
    // "ABCD" six times, or 24 times "n". The last case writes nothing and must read as empty,
    // whatever the heap cells held before.
    const Case cases[] = {
        {"sign-extended bytes",
         {ext(0xD0), ext(0xA1), 'x', ext(0xC3), ext(0xF7), 0},
         "\xD0\xA1x\xC3\xF7"},
        {"unsigned bytes", {0xD0, 0xA1, 0}, "\xD0\xA1"},
        {"ASCII first, sign-extended later", {'A', ext(0xD0), ext(0xA1), 0}, "A\xD0\xA1"},
        {"packed",
         {static_cast<cell>(0xD0A1C3F7u), 0x41420000},
         "\xD0\xA1\xC3\xF7"
         "AB"},
        {"packed, 24 bytes of 28", std::vector<cell>(8, 0x41424344), "ABCDABCDABCDABCDABCDABCD"},
        {"unpacked, 24 bytes of 30", std::vector<cell>(30, 'n'), std::string(24, 'n')},
        {"nothing written", {}, ""},
    };
    for (const Case& c : cases) {
        server.OnNative(NativeId::GetPlayerName, [&c](abi::Amx* amx, const cell* params) {
            cell* phys = nullptr;
            host::amx_GetAddr(amx, params[2], &phys);
            // Stops at 25 cells, the size of the buffer, so the 30-cell case does not write past
            // it.
            const std::size_t count = std::min(c.cells.size(), std::size_t{25});
            std::copy_n(c.cells.begin(), count, phys);
            return 1;
        });
        char name[natives::kPlayerNameSize];
        // Both ways of reading run on the same handler and are held to the same expected text, so
        // their decoding cannot drift apart.
        natives::GetPlayerName(0, name);
        EXPECT_EQ(std::string(name), c.expected) << c.what;
        natives::PlayerNameReader reader;
        char decoded[natives::kPlayerNameSize] = "x";
        EXPECT_EQ(reader.NameInto(0, decoded), c.expected.size()) << c.what;
        EXPECT_EQ(std::string(decoded), c.expected) << c.what;
    }
}

TEST(InvokerTest, ATextThatDoesNotFitTheScriptHeapIsNotAllottedAndReportedOnce) {
    FakeServer server;
    // Leave 40 cells between the heap and the (empty) stack.
    abi::Amx* amx = server.amx();
    const int room = (amx->stk - amx->hea) / 4;
    cell filler = 0;
    cell* phys = nullptr;
    // The filler stays allotted through the whole test, which fixes the free space at 40 cells
    // between calls.
    ASSERT_EQ(host::amx_Allot(amx, room - 40, &filler, &phys), abi::kAmxErrNone);
    server.script().heapLog().clear();

    const std::string info(30, 'i');  // 21 + 31 cells: the info does not fit
    // The caption takes 21 cells and leaves 19, which is the number in the log line, while the
    // info needs 31. The same call repeated adds no second line.
    EXPECT_EQ(natives::ShowPlayerDialog(1, 0x1400, 0, info.c_str(), "OK", ""), 0);
    EXPECT_EQ(natives::ShowPlayerDialog(1, 0x1400, 0, info.c_str(), "OK", ""), 0);
    EXPECT_TRUE(server.CallsOf("ShowPlayerDialog").empty());
    EXPECT_EQ(server.log, std::vector<std::string>{
                              "    > Kerbo: The interface script's heap is too small: "
                              "ShowPlayerDialog needs 31 cells, 19 are free; not called."});
    // Only the caption was allotted, and released again; nothing overflowed.
    const auto& heap = server.script().heapLog();
    // Two calls with two entries each: the caption allotted, then released when the info does not
    // fit.
    ASSERT_EQ(heap.size(), 4u);
    EXPECT_EQ(heap[0].cells, 21);
    EXPECT_EQ(heap[1].kind, HeapEvent::kRelease);
    EXPECT_EQ(server.script().heapOverflow(), nullptr);

    // Another size, another native: one more line each; what fits is called.
    natives::SendClientMessage(1, std::string(45, 'm').c_str());
    // 39 characters and the terminator fill the 40 free cells exactly, so this one goes through;
    // the 45-character text needed 46.
    natives::SendClientMessage(1, std::string(39, 'm').c_str());
    EXPECT_EQ(server.CallsOf("SendClientMessage").size(), 1u);
    ASSERT_EQ(server.log.size(), 2u);
    EXPECT_EQ(server.log[1],
              "    > Kerbo: The interface script's heap is too small: SendClientMessage needs 46 "
              "cells, 40 are free; not called.");
    host::amx_Release(amx, filler);
}

}  // namespace
}  // namespace kerbo::testing
