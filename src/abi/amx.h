// Script-machine ABI: the layout of the 32-bit AMX instance and header, the
// native and registration types, the function table slots the plugin uses,
// and the plugin data entries. Written so that the same definitions are
// correct for the i386 release module and the x86-64 development build.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions. On Windows the server calls the plugin's exports as
// __stdcall (exported undecorated), while script-machine functions and
// natives use the C convention; elsewhere both are the platform's default.
#if defined(_WIN32)
#define KERBO_PLUGIN_CALL __stdcall
#define KERBO_AMX_CALL __cdecl
#define KERBO_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KERBO_PLUGIN_CALL
#define KERBO_AMX_CALL
#define KERBO_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace kerbo::abi {

using cell = std::int32_t;
using ucell = std::uint32_t;

struct Amx;

// A native receives the calling instance and its argument block:
// params[0] is the byte count, params[1..] the arguments.
using NativeFunction = cell(KERBO_AMX_CALL*)(Amx* amx, const cell* params);
using AmxCallback = int(KERBO_AMX_CALL*)(Amx* amx, cell index, cell* result, const cell* params);
using AmxDebug = int(KERBO_AMX_CALL*)(Amx* amx);

// One entry of the table handed to amx_Register; the table ends with an
// entry whose name is null.
struct NativeInfo {
    const char* name;
    NativeFunction func;
};

// The script machine instance. Only `base` is read by the plugin; the rest
// keeps the standard layout so that a real server's instance matches.
struct Amx {
    unsigned char* base;  // the header, followed by code (and data when `data` is null)
    unsigned char* data;
    AmxCallback callback;
    AmxDebug debug;
    cell cip, frm, hea, hlw, stk, stp;
    int flags;
    long usertags[4];
    void* userdata[4];
    int error;
    int paramcount;
    cell pri, alt, reset_stk, reset_hea;
    cell sysreq_d;
};

#pragma pack(push, 1)
// The header at Amx::base. Offsets are relative to base.
struct AmxHeader {
    std::int32_t size;
    std::uint16_t magic;
    char file_version;
    char amx_version;
    std::int16_t flags;
    std::int16_t defsize;  // size of one publics / natives table entry
    std::int32_t cod;
    std::int32_t dat;
    std::int32_t hea;
    std::int32_t stp;
    std::int32_t cip;
    std::int32_t publics;
    std::int32_t natives;
    std::int32_t libraries;
    std::int32_t pubvars;
    std::int32_t tags;
    std::int32_t nametable;
};

// One publics / natives table entry. The address is pointer-sized, so on
// x86-64 an entry is 12 bytes and on i386 8 bytes, as `defsize` records.
struct AmxFuncStub {
    std::uintptr_t address;
    std::uint32_t nameofs;
};
#pragma pack(pop)

static_assert(sizeof(AmxHeader) == 56);
static_assert(offsetof(AmxHeader, defsize) == 10 && offsetof(AmxHeader, natives) == 36 &&
              offsetof(AmxHeader, nametable) == 52);
static_assert(sizeof(AmxFuncStub) == sizeof(void*) + 4);
static_assert(sizeof(cell) == 4);
// The i386 module meets a real server's instance: its fields must sit where
// the server's script machine puts them.
static_assert(sizeof(void*) != 4 ||
              (offsetof(Amx, hea) == 24 && offsetof(Amx, flags) == 40 &&
               offsetof(Amx, usertags) == 44 && offsetof(Amx, userdata) == 60 &&
               offsetof(Amx, error) == 76 && offsetof(Amx, sysreq_d) == 100 && sizeof(Amx) == 104));

inline constexpr std::uint16_t kAmxMagic = 0xF1E0;
// amx_FindNative / amx_FindPublic report a missing name through this index.
inline constexpr int kNotFoundIndex = 0x7FFFFFFF;
// A cell above this value starts a packed string.
inline constexpr ucell kUnpackedMax = 0x00FFFFFFu;
// A cell at or above this value is a byte of 0x80 or more that a copy through
// the signed `char` of the server's platforms sign-extended: such a first
// cell starts an unpacked text, although it lies above kUnpackedMax.
inline constexpr ucell kSignExtendedByteMin = 0xFFFFFF80u;

enum AmxError : int {
    kAmxErrNone = 0,
    kAmxErrMemory = 16,
    kAmxErrNotFound = 19,
    kAmxErrParams = 25,
};

// Slots of the script-machine function table (plugin data entry 16), in the
// server's standard order. The table has kAmxExportCount entries.
enum AmxExportSlot : int {
    kAmxAllot = 3,
    kAmxFindNative = 8,
    kAmxFindPublic = 9,
    kAmxGetAddr = 13,
    kAmxGetString = 17,
    kAmxRegister = 33,
    kAmxRelease = 34,
    kAmxSetString = 37,
};
inline constexpr int kAmxExportCount = 44;

using AmxAllotFn = int(KERBO_AMX_CALL*)(Amx* amx, int cells, cell* amxAddr, cell** physAddr);
using AmxFindNativeFn = int(KERBO_AMX_CALL*)(Amx* amx, const char* name, int* index);
using AmxFindPublicFn = int(KERBO_AMX_CALL*)(Amx* amx, const char* name, int* index);
using AmxGetAddrFn = int(KERBO_AMX_CALL*)(Amx* amx, cell amxAddr, cell** physAddr);
using AmxGetStringFn = int(KERBO_AMX_CALL*)(char* dest, const cell* source, int useWchar,
                                            std::size_t size);
using AmxRegisterFn = int(KERBO_AMX_CALL*)(Amx* amx, const NativeInfo* list, int number);
using AmxReleaseFn = int(KERBO_AMX_CALL*)(Amx* amx, cell amxAddr);
using AmxSetStringFn = int(KERBO_AMX_CALL*)(cell* dest, const char* source, int pack, int useWchar,
                                            std::size_t size);

// Plugin data array handed to Load.
enum PluginDataSlot : int {
    kPluginDataLogPrintf = 0,
    kPluginDataAmxExports = 16,
};
inline constexpr int kPluginDataCount = 32;
using LogPrintfFn = void(KERBO_AMX_CALL*)(const char* format, ...);

// Supports flags.
inline constexpr unsigned kSupportsVersion = 0x0200;
inline constexpr unsigned kSupportsAmxNatives = 0x10000;
inline constexpr unsigned kSupportsProcessTick = 0x20000;

// Plugin exports, as the server finds them by name.
using SupportsFn = unsigned(KERBO_PLUGIN_CALL*)();
using LoadFn = bool(KERBO_PLUGIN_CALL*)(void** data);
using UnloadFn = void(KERBO_PLUGIN_CALL*)();
using AmxLoadFn = int(KERBO_PLUGIN_CALL*)(Amx* amx);
using AmxUnloadFn = int(KERBO_PLUGIN_CALL*)(Amx* amx);
using ProcessTickFn = void(KERBO_PLUGIN_CALL*)();

}  // namespace kerbo::abi
