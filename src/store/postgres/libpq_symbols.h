// Resolving libpq's functions by name, the same on every platform: only the
// lookup in a loaded library differs.
#pragma once

#include <functional>
#include <string>

#include "store/postgres/libpq_library.h"

namespace kerbo::store {

using SymbolLookup = std::function<void*(const char* name)>;

// Fills `functions`; answers the name of the first function the library
// lacks, empty when it has them all.
std::string ResolveLibpqFunctions(const SymbolLookup& lookup, LibpqFunctions& functions);

// The failure text of a library that was found but lacks `missing`.
std::string MissingFunctionText(const std::string& path, const std::string& missing);

}  // namespace kerbo::store
