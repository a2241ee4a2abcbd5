// The callback natives that the interface script calls from the server's
// callbacks: 41 entries and the empty entry that ends the table.
#pragma once

#include <cstddef>

#include "abi/amx.h"

namespace kerbo::plugin {

inline constexpr int kCallbackNativeCount = 41;
inline constexpr int kMaxPlayers = 500;

// The registration table, ending with an entry whose name is null.
const abi::NativeInfo* CallbackNatives();

// The arguments the interface script passes to callback native `index` of
// the table: those of the server callback of the same name, in order, one
// letter each (i a cell, s a text, f a float). The shipped interface script
// declares each native with exactly these. Null outside the table.
const char* CallbackNativeArguments(int index);

// Copies a text argument out of the calling script into `buffer`: at most
// size - 1 bytes and a zero; empty when the address is bad.
void ReadTextArgument(abi::Amx* amx, abi::cell address, char* buffer, std::size_t size);

}  // namespace kerbo::plugin
