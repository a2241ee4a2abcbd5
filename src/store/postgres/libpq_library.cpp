#include "store/postgres/libpq_library.h"

#include <dlfcn.h>

#include "store/postgres/libpq_symbols.h"

namespace kerbo::store {

const char* const kLibpqFileName = "libpq.so.5";

void LibraryCloser::operator()(void* library) const { dlclose(library); }

namespace {

// The package that brings libpq.so.5 for this build's architecture.
const char* LibpqPackage() { return sizeof(void*) == 4 ? "libpq5:i386" : "libpq5"; }

}  // namespace

LibpqLoad LoadLibpq(const std::string& path) {
    // RTLD_LOCAL: libpq's symbols stay out of the server's global namespace.
    // RTLD_NODELETE: libpq and the TLS libraries it brings keep thread-local
    // storage and exit handlers that must outlive a module unloaded and
    // loaded again; once mapped, they stay.
    LibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!library) {
        const char* reason = dlerror();
        return {nullptr, "the PostgreSQL client library \"" + path + "\" cannot be loaded (" +
                             (reason ? reason : "no reason given") + "); install the package " +
                             LibpqPackage()};
    }
    LibpqFunctions functions;
    const std::string missing = ResolveLibpqFunctions(
        [&library](const char* name) { return dlsym(library.get(), name); }, functions);
    if (!missing.empty()) return {nullptr, MissingFunctionText(path, missing)};
    return {std::make_shared<const Libpq>(Libpq{std::move(library), functions}), {}};
}

}  // namespace kerbo::store
