/*
 * Loads a client library by path or by default and checks the text of the failures. A library can
 * fail in two ways, by not opening or by lacking a needed function, and both leave the pointer
 * null with the reason in the failure text. The other test needs a library that loads, and skips
 * itself without one.
 */
#include "store/postgres/libpq_library.h"

#include <gtest/gtest.h>

#include <string>

#include "store/postgres/connection.h"

namespace kerbo::store {
namespace {

struct LoadCase {
    const char* path;
    const char* failureStart;
};

TEST(LibpqLibrary, SaysWhyALibraryCannotServe) {
#ifdef _WIN32
    const LoadCase cases[] = {
        {"C:\\no such dir\\libpq.dll",
         "the PostgreSQL client library \"C:\\no such dir\\libpq.dll\" cannot be loaded (error "},
        {"kernel32.dll",
         "the PostgreSQL client library \"kernel32.dll\" has no function PQconnectStartParams"},
    };
#else
    const LoadCase cases[] = {
        {"/no/such/dir/libpq.so.5",
         "the PostgreSQL client library \"/no/such/dir/libpq.so.5\" cannot be loaded (/no/such/dir/"
         "libpq.so.5: cannot open shared object file: No such file or directory); install the "
         "package "},
        {"libc.so.6",
         "the PostgreSQL client library \"libc.so.6\" has no function PQconnectStartParams"},
    };
#endif
    for (const LoadCase& c : cases) {
        const LibpqLoad load = LoadLibpq(c.path);
        EXPECT_EQ(load.libpq, nullptr) << c.path;
        // Searching backwards from position 0 can match only at the start, so the text may go on
        // after the expected part.
        EXPECT_EQ(load.failure.rfind(c.failureStart, 0), 0u) << load.failure;
    }
}

TEST(LibpqLibrary, AFailedConnectSaysWhyWithoutThePassword) {
    const LibpqLoad load = LoadLibpq();
    if (!load.libpq) GTEST_SKIP() << "kerbo: *** " << load.failure << ": skipped";
    // A host that starts with a slash names a socket directory to libpq, so this fails without any
    // network.
    const ConnectOutcome outcome =
        Connect(load.libpq, "host=/no/such/dir user=kerbo password=hunter2 connect_timeout=2");
    EXPECT_FALSE(outcome.connection.has_value());
    EXPECT_NE(outcome.error.find("/no/such/dir"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.error.find("hunter2"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.back(), '\n');
}

}  // namespace
}  // namespace kerbo::store
