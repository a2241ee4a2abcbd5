/*
 * Loads the PostgreSQL client DLL at run time and looks up its functions by name, so that a
 * missing DLL or function becomes an error text for the caller.
 */
#include "store/postgres/libpq_library.h"

#include <windows.h>

#include <string>

#include "store/postgres/libpq_symbols.h"

namespace kerbo::store {

const char* const kLibpqFileName = "libpq.dll";

void LibraryCloser::operator()(void* library) const { FreeLibrary(static_cast<HMODULE>(library)); }

LibpqLoad LoadLibpq(const std::string& path) {
    // The default search order looks beside the server's executable first.
    LibraryHandle library(LoadLibraryA(path.c_str()));
    if (!library) {
        return {nullptr, "the PostgreSQL client library \"" + path + "\" cannot be loaded (error " +
                             std::to_string(GetLastError()) +
                             "); put libpq.dll and the DLLs it needs beside the server"};
    }
    LibpqFunctions functions;
    // A non-empty result names what the DLL lacks; returning then unloads it again through the
    // handle.
    const std::string missing = ResolveLibpqFunctions(
        [&library](const char* name) {
            return reinterpret_cast<void*>(
                GetProcAddress(static_cast<HMODULE>(library.get()), name));
        },
        functions);
    if (!missing.empty()) return {nullptr, MissingFunctionText(path, missing)};
    // The handle moves in beside the function pointers: they point into the DLL, which has to stay
    // loaded for as long as anyone shares this object.
    return {std::make_shared<const Libpq>(Libpq{std::move(library), functions}), {}};
}

}  // namespace kerbo::store
