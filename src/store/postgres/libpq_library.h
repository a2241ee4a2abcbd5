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
inline constexpr int kConnectionBad = 1;

// PostgresPollingStatusType, what PQconnectPoll answers.
inline constexpr int kPollingFailed = 0;
inline constexpr int kPollingReading = 1;
inline constexpr int kPollingWriting = 2;
inline constexpr int kPollingOk = 3;

// ExecStatusType, the values kerbo tells apart.
inline constexpr int kCommandOk = 1;
inline constexpr int kTuplesOk = 2;
inline constexpr int kFatalError = 7;

// PQresultErrorField's code of the SQLSTATE (PG_DIAG_SQLSTATE).
inline constexpr int kDiagnosticSqlstate = 'C';

// PQconninfoOption, as libpq's manual documents it; an array of them ends
// with a null keyword.
struct LibpqConninfoOption {
    char* keyword;
    char* envvar;
    char* compiled;
    char* val;  // null: not set
    char* label;
    char* dispchar;
    int dispsize;
};

// PGnotify, as libpq's manual documents its public fields; only ever read
// through a pointer libpq made, and freed with freemem.
struct LibpqNotify {
    char* relname;  // the channel
    int be_pid;     // the notifying server process
    char* extra;    // the payload
};

// Only the non-blocking calls: the database thread never waits inside libpq.
struct LibpqFunctions {
    LibpqConnection* (*connectStartParams)(const char* const* keywords, const char* const* values,
                                           int expandDbname) = nullptr;
    int (*connectPoll)(LibpqConnection* connection) = nullptr;
    int (*status)(const LibpqConnection* connection) = nullptr;
    char* (*errorMessage)(const LibpqConnection* connection) = nullptr;
    void (*finish)(LibpqConnection* connection) = nullptr;
    int (*socket)(const LibpqConnection* connection) = nullptr;
    int (*setnonblocking)(LibpqConnection* connection, int on) = nullptr;
    int (*sendQueryParams)(LibpqConnection* connection, const char* command, int parameterCount,
                           const Oid* parameterTypes, const char* const* parameterValues,
                           const int* parameterLengths, const int* parameterFormats,
                           int resultFormat) = nullptr;
    int (*flush)(LibpqConnection* connection) = nullptr;
    int (*isBusy)(LibpqConnection* connection) = nullptr;
    LibpqResult* (*getResult)(LibpqConnection* connection) = nullptr;
    int (*resultStatus)(const LibpqResult* result) = nullptr;
    char* (*resultErrorMessage)(const LibpqResult* result) = nullptr;
    char* (*resultErrorField)(const LibpqResult* result, int field) = nullptr;
    int (*ntuples)(const LibpqResult* result) = nullptr;
    int (*nfields)(const LibpqResult* result) = nullptr;
    char* (*getvalue)(const LibpqResult* result, int row, int column) = nullptr;
    int (*getisnull)(const LibpqResult* result, int row, int column) = nullptr;
    void (*clear)(LibpqResult* result) = nullptr;
    int (*consumeInput)(LibpqConnection* connection) = nullptr;
    LibpqNotify* (*notifies)(LibpqConnection* connection) = nullptr;
    void (*freemem)(void* memory) = nullptr;
    LibpqConninfoOption* (*conninfoParse)(const char* conninfo, char** error) = nullptr;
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
