/*
 * Looks a fault code up in a constant table by linear search and hands back a string literal, so
 * it allocates nothing and the result stays valid while the module is loaded.
 */
#include "crash/exception_names.h"

namespace kerbo::crash {
namespace {

struct Named {
    std::uint32_t code;
    const char* name;
};

constexpr Named kNames[] = {
    {0x80000001u, "GUARD_PAGE"},
    {0x80000002u, "DATATYPE_MISALIGNMENT"},
    {0x80000003u, "BREAKPOINT"},
    {0x80000004u, "SINGLE_STEP"},
    {0xC0000005u, "ACCESS_VIOLATION"},
    {0xC0000006u, "IN_PAGE_ERROR"},
    {0xC0000008u, "INVALID_HANDLE"},
    {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "INVALID_DISPOSITION"},
    {0xC000008Cu, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "FLT_INEXACT_RESULT"},
    {0xC0000090u, "FLT_INVALID_OPERATION"},
    {0xC0000091u, "FLT_OVERFLOW"},
    {0xC0000092u, "FLT_STACK_CHECK"},
    {0xC0000093u, "FLT_UNDERFLOW"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "INT_OVERFLOW"},
    {0xC0000096u, "PRIV_INSTRUCTION"},
    {0xC00000FDu, "STACK_OVERFLOW"},
};

}  // namespace

// 0xC0000094 runs down the table to "INT_DIVIDE_BY_ZERO"; 0xC0000007 matches no entry and gives
// nullptr, which a caller has to test before printing.
const char* ExceptionName(std::uint32_t code) {
    for (const Named& named : kNames)
        if (named.code == code) return named.name;
    return nullptr;
}

}  // namespace kerbo::crash
