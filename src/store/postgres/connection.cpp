/*
 * Opens a PostgreSQL session through libpq's asynchronous calls, runs statements on it and
 * collects notifications; the waiting is done in one place, on the session's socket. Connect turns
 * the connection string into keyword and value lists, polls until the session is up and sends a
 * first statement with the session's settings. A statement passes from Execute, which fixes its
 * deadline, through ExecuteUntil to ExecuteOnce, which sends it and reads its results to the end.
 * Failures come back as values. A statement that misses its deadline leaves the handle null, and
 * later statements fail until the caller connects anew.
 */
#include "store/postgres/connection.h"

#include <cstdlib>
#include <utility>

namespace kerbo::store {
namespace {

constexpr const char* kClosedText = "the connection to the database was closed";
constexpr const char* kLateText = "the database did not answer in time";

// Where the operator's string is silent: a dead peer or link is noticed in
// well under a minute, as TCP alone would take hours.
struct DefaultParameter {
    const char* keyword;
    const char* value;
};
// Units differ: tcp_user_timeout is in milliseconds, the other times in seconds. A silent idle
// link is given up after about 10 + 3 * 5 = 25 s, unacknowledged data after 15 s.
constexpr DefaultParameter kDefaultParameters[] = {
    {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "10"},
    {"keepalives_interval", "5"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "15000"},
};

// libpq's messages end in a newline; a console line adds its own.
std::string TrimmedMessage(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.empty() ? "no message from libpq" : text;
}

// Copies each value, as the pointers from getvalue live only as long as the result. A command
// without rows has ntuples 0 and gives an empty list.
std::vector<std::vector<std::string>> ReadRows(const LibpqFunctions& pq,
                                               const LibpqResult* result) {
    std::vector<std::vector<std::string>> rows(static_cast<size_t>(pq.ntuples(result)));
    const int columns = pq.nfields(result);
    for (size_t row = 0; row < rows.size(); ++row) {
        const int index = static_cast<int>(row);
        for (int column = 0; column < columns; ++column) {
            rows[row].push_back(pq.getisnull(result, index, column)
                                    ? std::string()
                                    : pq.getvalue(result, index, column));
        }
    }
    return rows;
}

// libpq waits connect_timeout per host; a limit below 2 s is 2 s.
int ConnectMilliseconds(const std::string& seconds, int hosts) {
    // Only a whole number counts: "3" with two hosts gives 3 * 1000 * 2 = 6000, "1" with one host
    // gives 2000, while "" and "5s" fall back to 5000. Zero or less gives 0, which DeadlineIn
    // turns into no deadline. The caps keep the product within int: 3600 * 1000 * 16 = 57600000.
    char* end = nullptr;
    const long value = std::strtol(seconds.c_str(), &end, 10);
    if (end == seconds.c_str() || *end != '\0') return kDefaultConnectSeconds * 1000;
    if (value <= 0) return 0;
    const long limited = value < 2 ? 2 : value > 3600 ? 3600 : value;
    return static_cast<int>(limited * 1000 * (hosts < 1 ? 1 : hosts > 16 ? 16 : hosts));
}

int HostCount(const std::string& hosts) {
    int count = 1;
    for (char c : hosts) count += c == ',' ? 1 : 0;
    return count;
}

// The earlier of a statement's own deadline and the waiter's (0: none).
std::int64_t EarlierDeadline(std::int64_t own, const Waiter* waiter) {
    // Zero has to be told apart first, or "no deadline" would win as the smallest number: own 300
    // and waiter 500 give 300, own 0 and waiter 500 give 500.
    if (waiter == nullptr || waiter->deadline == 0) return own;
    return own == 0 || waiter->deadline < own ? waiter->deadline : own;
}

// Waits until the connection's socket is ready; false once the deadline
// passed. Every raise of the waiter's wake-up meanwhile runs its callback.
bool AwaitSocket(const LibpqFunctions& pq, LibpqConnection* handle, Waiter* waiter, WaitFor what,
                 std::int64_t ownDeadline) {
    // The deadline is worked out afresh each round, so a change the callback makes to the waiter's
    // deadline takes effect, and time spent in the callback counts too.
    while (true) {
        const std::int64_t deadline = EarlierDeadline(ownDeadline, waiter);
        const std::int64_t now = SteadyMilliseconds();
        if (deadline != 0 && now >= deadline) return false;
        const int timeout = deadline == 0 ? -1 : static_cast<int>(deadline - now);
        const int socket = pq.socket(handle);
        // No socket (a broken connection): the next libpq call says why.
        if (socket < 0) return true;
        const WaitOutcome outcome =
            WaitForSocket(socket, what, waiter ? waiter->wake : nullptr, timeout);
        // The callback runs with a connect or a statement half done, so it must not use this
        // connection. A wake-up alone does not end the wait; the loop goes round again unless the
        // socket is ready as well.
        if (outcome.woken && waiter->wake->Take() && waiter->woken) waiter->woken();
        if (outcome.socketReady) return true;
    }
}

// Needs an open handle, since the message is read from it. The sqlstate stays empty, so
// IsTransientFailure counts the failure as worth another try.
QueryResult Failed(const Connection& connection) {
    return {false,
            TrimmedMessage(connection.libpq->functions.errorMessage(connection.handle.get())),
            {},
            {}};
}

// Closing is the only cancel that cannot hang on a server that stopped
// answering; an open transaction is rolled back with the session.
QueryResult Late(Connection& connection) {
    connection.handle.reset();
    return {false, kLateText, {}, {}};
}

// One deadline covers sending, waiting and reading. A return through Late closes the session,
// while one through Failed leaves the handle in place for IsConnected to judge.
QueryResult ExecuteOnce(Connection& connection, std::string_view sql,
                        const std::vector<std::string>& parameters, std::int64_t ownDeadline) {
    if (!connection.handle) return {false, kClosedText, {}, {}};
    const LibpqFunctions& pq = connection.libpq->functions;
    LibpqConnection* handle = connection.handle.get();
    // These point into the caller's strings, which is enough: libpq copies them into its own
    // buffer before sendQueryParams returns.
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    // A string_view need not end in a null character, which libpq expects.
    const std::string command(sql);
    // Without types the server infers each parameter's from the SQL; null formats and the last 0
    // mean text in both directions.
    if (pq.sendQueryParams(handle, command.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0) == 0) {
        return Failed(connection);
    }
    // On a non-blocking connection flush gives 1 while data is left to send, 0 when all is out and
    // -1 on failure.
    for (int pending = pq.flush(handle); pending != 0; pending = pq.flush(handle)) {
        if (pending < 0) return Failed(connection);
        if (!AwaitSocket(pq, handle, connection.waiter, WaitFor::kReadOrWrite, ownDeadline)) {
            return Late(connection);
        }
        // The server may answer (or complain) before it has read it all.
        if (pq.consumeInput(handle) == 0) return Failed(connection);
    }
    QueryResult outcome{true, {}, {}, {}};
    bool answered = false;
    while (true) {
        // getResult would block inside libpq while the connection is busy, past any deadline.
        while (pq.isBusy(handle) != 0) {
            if (!AwaitSocket(pq, handle, connection.waiter, WaitFor::kRead, ownDeadline)) {
                return Late(connection);
            }
            if (pq.consumeInput(handle) == 0) return Failed(connection);
        }
        // Results are fetched until null even after a failure, as libpq accepts no new statement
        // before that.
        ResultHandle result(pq.getResult(handle), ResultClearer{pq.clear});
        if (!result) break;
        answered = true;
        const int status = pq.resultStatus(result.get());
        if (status != kCommandOk && status != kTuplesOk) {
            if (!outcome.ok) continue;  // the first failure is the one to tell
            const char* sqlstate = pq.resultErrorField(result.get(), kDiagnosticSqlstate);
            outcome = {false,
                       TrimmedMessage(pq.resultErrorMessage(result.get())),
                       {},
                       sqlstate ? sqlstate : ""};
        } else if (outcome.ok) {
            outcome.rows = ReadRows(pq, result.get());
        }
    }
    // When not one result came, the reason is in the connection's message, not in a result.
    return answered ? outcome : Failed(connection);
}

QueryResult ExecuteUntil(Connection& connection, std::string_view sql,
                         const std::vector<std::string>& parameters, std::int64_t ownDeadline) {
    QueryResult result = ExecuteOnce(connection, sql, parameters, ownDeadline);
    // Written after each statement, so a success, or a failure without a SQLSTATE, empties it:
    // read it before the next statement.
    connection.lastSqlstate = result.sqlstate;
    return result;
}

std::int64_t DeadlineIn(int milliseconds) {
    return milliseconds > 0 ? SteadyMilliseconds() + milliseconds : 0;
}

}  // namespace

std::optional<ConnectionParameters> ParametersOf(const LibpqFunctions& pq,
                                                 const std::string& conninfo) {
    char* error = nullptr;
    LibpqConninfoOption* options = pq.conninfoParse(conninfo.c_str(), &error);
    // The message may quote the string (and so a password): never shown.
    if (error != nullptr) pq.freemem(error);
    if (options == nullptr) return std::nullopt;
    ConnectionParameters parameters;
    // Keywords this libpq lists and the environment does not set: the only ones a default may
    // fill. An older libpq without tcp_user_timeout would refuse the whole connection over an
    // unknown keyword.
    std::vector<std::string> known;
    std::string timeout;
    std::string hosts;
    for (const LibpqConninfoOption* option = options; option->keyword != nullptr; ++option) {
        const std::string keyword = option->keyword;
        // Set in the environment (PGCONNECT_TIMEOUT): the operator's too.
        const char* environment = option->envvar ? std::getenv(option->envvar) : nullptr;
        if (environment == nullptr || *environment == '\0') known.push_back(keyword);
        // The string's own value, read further down, replaces this one: 20 in the environment and
        // 3 in the string give 3.
        if (keyword == "connect_timeout" && environment != nullptr) timeout = environment;
        if (keyword == "options" && environment != nullptr &&
            std::string_view(environment).find("statement_timeout") != std::string_view::npos) {
            parameters.setsStatementTimeout = true;
        }
        if (option->val == nullptr) continue;
        parameters.keywords.push_back(keyword);
        parameters.values.push_back(option->val);
        if (keyword == "connect_timeout") timeout = option->val;
        // host and hostaddr are parallel lists naming the same servers, so the longer one counts,
        // not their sum.
        if (keyword == "host" || keyword == "hostaddr") {
            if (HostCount(option->val) > HostCount(hosts)) hosts = option->val;
        }
        if (keyword == "options" &&
            std::string_view(option->val).find("statement_timeout") != std::string_view::npos) {
            parameters.setsStatementTimeout = true;
        }
    }
    pq.conninfoFree(options);
    // Defaults come last, and connect_timeout is noted in `timeout` as well, so that the deadline
    // below matches what libpq is given.
    for (const DefaultParameter& fallback : kDefaultParameters) {
        bool isKnown = false;
        bool isSet = false;
        for (const std::string& keyword : known) isKnown = isKnown || keyword == fallback.keyword;
        for (const std::string& keyword : parameters.keywords) {
            isSet = isSet || keyword == fallback.keyword;
        }
        if (!isKnown || isSet) continue;
        parameters.keywords.push_back(fallback.keyword);
        parameters.values.push_back(fallback.value);
        if (std::string_view(fallback.keyword) == "connect_timeout") timeout = fallback.value;
    }
    parameters.connectMilliseconds = ConnectMilliseconds(timeout, HostCount(hosts));
    return parameters;
}

ConnectOutcome Connect(std::shared_ptr<const Libpq> libpq, const std::string& conninfo,
                       Waiter* waiter, Deadlines deadlines) {
    const LibpqFunctions& pq = libpq->functions;
    const std::optional<ConnectionParameters> parameters = ParametersOf(pq, conninfo);
    if (!parameters) return {std::nullopt, "libpq cannot read the connection string"};
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (std::size_t i = 0; i < parameters->keywords.size(); ++i) {
        keywords.push_back(parameters->keywords[i].c_str());
        values.push_back(parameters->values[i].c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // libpq does not apply connect_timeout to an asynchronous connect, so the limit is kept here.
    // It also covers the setup statement.
    const std::int64_t deadline =
        DeadlineIn(deadlines.connectMilliseconds > 0 ? deadlines.connectMilliseconds
                                                     : parameters->connectMilliseconds);
    // Read already: a dbname is a name here, never another string to expand.
    ConnectionHandle handle(pq.connectStartParams(keywords.data(), values.data(), 0),
                            ConnectionFinisher{pq.finish});
    if (!handle) return {std::nullopt, "libpq could not allocate a connection"};
    // libpq asks callers to act as if the first poll had answered "writing", hence the wait before
    // connectPoll. The status check catches an attempt that failed at the start.
    for (int state = kPollingWriting; state != kPollingOk; state = pq.connectPoll(handle.get())) {
        if (state == kPollingFailed || pq.status(handle.get()) == kConnectionBad) {
            return {std::nullopt, TrimmedMessage(pq.errorMessage(handle.get()))};
        }
        const WaitFor what = state == kPollingReading ? WaitFor::kRead : WaitFor::kWrite;
        if (!AwaitSocket(pq, handle.get(), waiter, what, deadline)) {
            return {std::nullopt, kLateText};
        }
    }
    // Without this, sendQueryParams could block on a full socket and the flush loop would have no
    // part.
    if (pq.setnonblocking(handle.get(), 1) != 0) {
        return {std::nullopt, TrimmedMessage(pq.errorMessage(handle.get()))};
    }
    // `pq` stays valid after the move, as it refers to the shared Libpq and not to the pointer
    // moved from.
    Connection connection{std::move(libpq),
                          std::move(handle),
                          deadlines,
                          waiter,
                          {},
                          parameters->setsStatementTimeout};
    const std::string timeout = std::to_string(deadlines.statementMilliseconds);
    // set_config is used because SET takes no parameters; its last argument, false, makes the
    // values outlast the transaction. Without a statement deadline, or with the operator's own
    // timeout, the server's statement_timeout is left alone.
    const QueryResult setup =
        parameters->setsStatementTimeout || deadlines.statementMilliseconds <= 0
            ? ExecuteUntil(connection,
                           "SELECT set_config('client_encoding', $1, false),"
                           " set_config('client_min_messages', 'warning', false)",
                           {"GBK"}, deadline)
            : ExecuteUntil(connection,
                           "SELECT set_config('client_encoding', $1, false),"
                           " set_config('client_min_messages', 'warning', false),"
                           " set_config('statement_timeout', $2, false)",
                           {"GBK", timeout}, deadline);
    if (!setup.ok) return {std::nullopt, setup.error};
    return {std::move(connection), {}};
}

bool SetStatementDeadline(Connection& connection, int milliseconds) {
    // Stored first, so the statement below already runs under the new limit, and the limit holds
    // on this side even if the server could not be told.
    connection.deadlines.statementMilliseconds = milliseconds;
    if (connection.operatorTimeout) return true;
    return Execute(connection, "SELECT set_config('statement_timeout', $1, false)",
                   {std::to_string(milliseconds > 0 ? milliseconds : 0)})
        .ok;
}

QueryResult Execute(Connection& connection, std::string_view sql,
                    const std::vector<std::string>& parameters) {
    return ExecuteUntil(connection, sql, parameters,
                        DeadlineIn(connection.deadlines.statementMilliseconds));
}

bool IsConnected(const Connection& connection) {
    // Tells what libpq last noticed and sends nothing: a server that has just gone shows only
    // after a later read or write.
    return connection.handle &&
           connection.libpq->functions.status(connection.handle.get()) == kConnectionOk;
}

bool IsTransientFailure(const Connection& connection, const QueryResult& result) {
    if (result.ok) return false;
    // Without a SQLSTATE the server never judged the statement.
    if (!IsConnected(connection) || result.sqlstate.size() != 5) return true;
    // "40P01" (deadlock) is in group 40 and gives true; "23505" (unique violation) gives false.
    // The two full codes stand alone because their groups also hold errors that a retry would not
    // cure.
    const std::string_view state = result.sqlstate;
    const std::string_view group = state.substr(0, 2);
    return group == "08" || group == "40" || group == "53" || group == "57" || group == "58" ||
           state == "55P03" || state == "25006";
}

std::vector<Notification> TakeNotifications(Connection& connection) {
    std::vector<Notification> taken;
    if (!connection.handle) return taken;
    const LibpqFunctions& pq = connection.libpq->functions;
    // A failed read gives an empty list, just as a quiet channel does; IsConnected tells them
    // apart. Notifications that arrived during earlier statements wait in libpq and come out here
    // too.
    if (pq.consumeInput(connection.handle.get()) == 0) return taken;
    while (LibpqNotify* notify = pq.notifies(connection.handle.get())) {
        // Both texts are copied before freemem, which releases them together with the struct.
        taken.push_back(
            {notify->relname ? notify->relname : "", notify->extra ? notify->extra : ""});
        pq.freemem(notify);
    }
    return taken;
}

}  // namespace kerbo::store
