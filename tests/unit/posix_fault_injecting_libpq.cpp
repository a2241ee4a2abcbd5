/*
 * Wraps a real client library's function table so that one chosen call on a connection fails. Wrap
 * stores the real library and swaps in the functions below; Arm then picks the call, by its count,
 * and the kind of fault. Each counted call asks Meets, and a lost or silent connection is marked
 * in the shared state, so its later calls answer from the mark and no longer reach the server.
 * That state is one per process, so every wrapped table shares the same count and fault.
 */
#include <unistd.h>

#include <map>
#include <mutex>

#include "fault_injecting_libpq.h"

namespace kerbo::testing {
namespace {

using store::LibpqConnection;
using store::LibpqResult;
using store::Oid;

enum class CallKind { kConnect, kSend, kFlush, kConsume, kResult };
// Indexed by the value of CallKind, so both lists must keep the same order.
constexpr const char* kCallNames[] = {"connect", "send", "flush", "consume", "result"};

struct ConnectionState {
    bool lost = false;
    bool silent = false;  // no answer any more
};

struct State {
    std::mutex mutex;
    std::shared_ptr<const store::Libpq> real;
    int failAt = 0;
    int calls = 0;
    DatabaseFault kind = DatabaseFault::kLost;
    std::string met;
    std::map<const LibpqConnection*, ConnectionState> connections;
    int silence[2] = {-1, -1};  // a pipe nobody writes: its read end never becomes ready
};

State& Shared() {
    static State state;
    return state;
}

// Wrap must have stored a library first, as the pointer is null until then.
const store::LibpqFunctions& Real() { return Shared().real->functions; }

// Returns a copy, so the lock is released before the caller acts on it; a connection without a
// mark reads as healthy. The mutex is not recursive, so don't call this with it held.
ConnectionState Of(const LibpqConnection* connection) {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    auto found = state.connections.find(connection);
    return found == state.connections.end() ? ConnectionState{} : found->second;
}

// Whether this call is the armed one; then the connection takes the fault.
bool Meets(CallKind call, const LibpqConnection* connection) {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    const bool sqlstate =
        state.kind == DatabaseFault::kTransient || state.kind == DatabaseFault::kPermanent;
    // Faults that carry an SQLSTATE count sends only: armed with 2 and kTransient, the second
    // statement fails however many polls and reads come between.
    if (state.failAt == 0 || (sqlstate && call != CallKind::kSend)) return false;
    // The count runs on past the armed number, so a fault strikes once per Arm: with 3, calls 1
    // and 2 pass, the third is hit, and the fourth makes the count 4, which no longer matches.
    if (++state.calls != state.failAt) return false;
    state.met = kCallNames[static_cast<int>(call)];
    if (state.kind == DatabaseFault::kLost) state.connections[connection].lost = true;
    if (state.kind == DatabaseFault::kNoAnswer) state.connections[connection].silent = true;
    return true;
}

DatabaseFault Kind() {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return state.kind;
}

LibpqConnection* ConnectStartParams(const char* const* keywords, const char* const* values,
                                    int expand) {
    LibpqConnection* connection = Real().connectStartParams(keywords, values, expand);
    // The answer is ignored because the handle is returned either way; the mark shows in the next
    // Status or ConnectPoll.
    Meets(CallKind::kConnect, connection);
    return connection;
}

int ConnectPoll(LibpqConnection* connection) {
    if (Of(connection).lost) return store::kPollingFailed;
    if (Of(connection).silent || Meets(CallKind::kConnect, connection)) {
        // Meets may have just set the mark, so it is read again to tell a loss from a silence. A
        // silent connection asks to wait for reading, and Socket then hands out the pipe that
        // never becomes ready.
        return Of(connection).lost ? store::kPollingFailed : store::kPollingReading;
    }
    return Real().connectPoll(connection);
}

int Status(const LibpqConnection* connection) {
    return Of(connection).lost ? store::kConnectionBad : Real().status(connection);
}

char* ErrorMessage(const LibpqConnection* connection) {
    static char lost[] = "server closed the connection unexpectedly (injected)\n";
    return Of(connection).lost ? lost : Real().errorMessage(connection);
}

void Finish(LibpqConnection* connection) {
    {
        // The mark goes before the real finish frees the connection, since a new one may get the
        // same address and would inherit the fault.
        State& state = Shared();
        const std::lock_guard lock(state.mutex);
        state.connections.erase(connection);
    }
    Real().finish(connection);
}

int Socket(const LibpqConnection* connection) {
    return Of(connection).silent ? Shared().silence[0] : Real().socket(connection);
}

int SendQueryParams(LibpqConnection* connection, const char* command, int count, const Oid* types,
                    const char* const* values, const int* lengths, const int* formats,
                    int resultFormat) {
    if (Of(connection).lost) return 0;
    if (Of(connection).silent) return 1;
    // For kNoAnswer, 1 claims the statement was sent although the server never sees it.
    if (Meets(CallKind::kSend, connection)) {
        switch (Kind()) {
            case DatabaseFault::kLost:
                return 0;
            case DatabaseFault::kNoAnswer:
                return 1;
            case DatabaseFault::kTransient:
                // The caller's statement is replaced by one that makes the server raise the error
                // itself, so the SQLSTATE arrives in a genuine result and the connection stays
                // usable. 40001 is a serialization failure, which a retry may cure; 22P02 is
                // malformed input, which it won't.
                return Real().sendQueryParams(
                    connection,
                    "DO $$BEGIN RAISE EXCEPTION 'injected' USING ERRCODE = '40001'; END$$", 0,
                    nullptr, nullptr, nullptr, nullptr, 0);
            case DatabaseFault::kPermanent:
                return Real().sendQueryParams(
                    connection,
                    "DO $$BEGIN RAISE EXCEPTION 'injected' USING ERRCODE = '22P02'; END$$", 0,
                    nullptr, nullptr, nullptr, nullptr, 0);
        }
    }
    return Real().sendQueryParams(connection, command, count, types, values, lengths, formats,
                                  resultFormat);
}

int Flush(LibpqConnection* connection) {
    if (Of(connection).lost) return -1;
    if (Of(connection).silent) return 1;
    // In libpq's terms -1 is an error and 1 means data is still unsent, so a silent connection
    // never finishes flushing.
    if (Meets(CallKind::kFlush, connection)) return Of(connection).lost ? -1 : 1;
    return Real().flush(connection);
}

int IsBusy(LibpqConnection* connection) {
    if (Of(connection).lost) return 0;
    return Of(connection).silent ? 1 : Real().isBusy(connection);
}

int ConsumeInput(LibpqConnection* connection) {
    if (Of(connection).lost) return 0;
    if (Of(connection).silent) return 1;
    // 1 means only that reading did not fail; IsBusy keeps reporting 1 for a silent connection, so
    // no result ever looks complete.
    if (Meets(CallKind::kConsume, connection)) return Of(connection).lost ? 0 : 1;
    return Real().consumeInput(connection);
}

LibpqResult* GetResult(LibpqConnection* connection) {
    if (Of(connection).lost) return nullptr;
    // Asked only once not busy: a silence from here on ends the statement
    // with no answer.
    if (Of(connection).silent || Meets(CallKind::kResult, connection)) return nullptr;
    return Real().getResult(connection);
}

store::LibpqNotify* Notifies(LibpqConnection* connection) {
    return Of(connection).lost || Of(connection).silent ? nullptr : Real().notifies(connection);
}

}  // namespace

std::shared_ptr<const store::Libpq> FaultInjectingLibpq::Wrap(
    std::shared_ptr<const store::Libpq> real) {
    if (!real) return nullptr;
    State& state = Shared();
    {
        const std::lock_guard lock(state.mutex);
        state.real = real;
        // The pipe is made once and kept for later calls. Its write end must stay open, or the
        // read end would report end of file and look ready.
        if (state.silence[0] < 0 && pipe(state.silence) != 0) return nullptr;
    }
    // Starts from a copy, so functions not replaced here go straight to the real library.
    store::LibpqFunctions functions = real->functions;
    functions.connectStartParams = ConnectStartParams;
    functions.connectPoll = ConnectPoll;
    functions.status = Status;
    functions.errorMessage = ErrorMessage;
    functions.finish = Finish;
    functions.socket = Socket;
    functions.sendQueryParams = SendQueryParams;
    functions.flush = Flush;
    functions.isBusy = IsBusy;
    functions.consumeInput = ConsumeInput;
    functions.getResult = GetResult;
    functions.notifies = Notifies;
    return std::make_shared<const store::Libpq>(store::Libpq{nullptr, functions});
}

// Counting starts again at 1 for the next counted call, and 0 disarms. Connections already marked
// keep their fault until they are finished.
void FaultInjectingLibpq::Arm(int n, DatabaseFault kind) {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    state.failAt = n;
    state.calls = 0;
    state.kind = kind;
    state.met.clear();
}

bool FaultInjectingLibpq::Met() {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return !state.met.empty();
}

std::string FaultInjectingLibpq::MetCall() {
    State& state = Shared();
    const std::lock_guard lock(state.mutex);
    return state.met;
}

}  // namespace kerbo::testing
