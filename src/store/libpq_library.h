// libpq, the PostgreSQL client library, loaded at run time: the module has
// no link-time dependency on it, so a server without PostgreSQL loads kerbo
// as before. Only what kerbo calls is declared here, after libpq's manual.
#pragma once

#include <memory>
#include <string>

namespace kerbo::store {

// libpq's PGconn and PGresult; only ever handled through pointers.
struct LibpqConnection;
struct LibpqResult;

using Oid = unsigned int;

// ConnStatusType: outside an asynchronous connect only these two occur.
inline constexpr int kConnectionOk = 0;

// ExecStatusType, the values kerbo tells apart.
inline constexpr int kCommandOk = 1;
inline constexpr int kTuplesOk = 2;

// PGnotify, as libpq's manual documents its public fields; only ever read
// through a pointer libpq made, and freed with freemem.
struct LibpqNotify {
    char* relname;  // the channel
    int be_pid;     // the notifying server process
    char* extra;    // the payload
};

// PQconninfoOption, as libpq's manual documents it: one option of a parsed
// connection string, in an array that ends with a null keyword.
struct LibpqConninfoOption {
    char* keyword;
    char* envvar;    // the environment variable it falls back to
    char* compiled;  // the default compiled in
    char* val;       // the value the string sets, or null
    char* label;
    char* dispchar;
    int dispsize;
};

struct LibpqFunctions {
    LibpqConnection* (*connectdb)(const char* conninfo) = nullptr;
    int (*status)(const LibpqConnection* connection) = nullptr;
    char* (*errorMessage)(const LibpqConnection* connection) = nullptr;
    void (*finish)(LibpqConnection* connection) = nullptr;
    LibpqResult* (*execParams)(LibpqConnection* connection, const char* command, int parameterCount,
                               const Oid* parameterTypes, const char* const* parameterValues,
                               const int* parameterLengths, const int* parameterFormats,
                               int resultFormat) = nullptr;
    int (*resultStatus)(const LibpqResult* result) = nullptr;
    char* (*resultErrorMessage)(const LibpqResult* result) = nullptr;
    int (*ntuples)(const LibpqResult* result) = nullptr;
    int (*nfields)(const LibpqResult* result) = nullptr;
    char* (*getvalue)(const LibpqResult* result, int row, int column) = nullptr;
    int (*getisnull)(const LibpqResult* result, int row, int column) = nullptr;
    void (*clear)(LibpqResult* result) = nullptr;
    int (*consumeInput)(LibpqConnection* connection) = nullptr;
    LibpqNotify* (*notifies)(LibpqConnection* connection) = nullptr;
    void (*freemem)(void* memory) = nullptr;
    // Connection strings read as libpq reads them (connection_description.h).
    LibpqConninfoOption* (*conninfoParse)(const char* conninfo, char** errorMessage) = nullptr;
    void (*conninfoFree)(LibpqConninfoOption* options) = nullptr;
};

struct LibraryCloser {
    void operator()(void* library) const;
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// A loaded libpq; connections share it, so it stays loaded while one lives.
struct Libpq {
    LibraryHandle library;
    LibpqFunctions functions;
};

struct LibpqLoad {
    std::shared_ptr<const Libpq> libpq;  // null when it could not be loaded
    std::string failure;                 // why not, as a console line can say it
};

// The file name the platform's loader searches for ("libpq.so.5"; on
// Windows "libpq.dll", found beside the server's executable first).
extern const char* const kLibpqFileName;

LibpqLoad LoadLibpq(const std::string& path = kLibpqFileName);

}  // namespace kerbo::store
