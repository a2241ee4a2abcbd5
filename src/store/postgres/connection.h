// One connection to a PostgreSQL server, driven through libpq's
// non-blocking calls: no call waits inside libpq. A statement waits on the
// connection's socket (and on the waiter's wake-up, if any) until its
// deadline; a connection that does not answer by then is closed. Every
// statement goes through PQsendQueryParams: values travel as parameters,
// never inside the SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/socket_wait.h"
#include "store/postgres/libpq_library.h"

namespace kerbo::store {

struct ConnectionFinisher {
    void (*finish)(LibpqConnection*) = nullptr;
    void operator()(LibpqConnection* connection) const { finish(connection); }
};
using ConnectionHandle = std::unique_ptr<LibpqConnection, ConnectionFinisher>;

struct ResultClearer {
    void (*clear)(LibpqResult*) = nullptr;
    void operator()(LibpqResult* result) const { clear(result); }
};
using ResultHandle = std::unique_ptr<LibpqResult, ResultClearer>;

// The defaults kerbo sets where the operator's connection string is silent.
inline constexpr int kDefaultConnectSeconds = 5;
inline constexpr int kDefaultStatementMilliseconds = 10000;

struct Deadlines {
    int connectMilliseconds = 0;  // 0: the connection string's connect_timeout
    int statementMilliseconds = kDefaultStatementMilliseconds;
};

struct Connection {
    std::shared_ptr<const Libpq> libpq;  // kept loaded while the connection lives
    ConnectionHandle handle;             // null once closed
    Deadlines deadlines;
    Waiter* waiter = nullptr;
    // The SQLSTATE of the last statement that failed, for callers that see
    // only its message.
    std::string lastSqlstate = {};
    // The operator's string sets the server's statement_timeout: kerbo
    // leaves it as it is.
    bool operatorTimeout = false;
};

struct ConnectOutcome {
    std::optional<Connection> connection;
    std::string error;  // libpq's message, which never holds the password
};

// The operator's connection string with kerbo's defaults added for what it
// does not set (connect_timeout, TCP keepalives, tcp_user_timeout), as
// keyword/value pairs; nullopt when libpq cannot read the string.
struct ConnectionParameters {
    std::vector<std::string> keywords;
    std::vector<std::string> values;
    int connectMilliseconds = 0;        // 0: no limit
    bool setsStatementTimeout = false;  // the string's options set it
};
std::optional<ConnectionParameters> ParametersOf(const LibpqFunctions& pq,
                                                 const std::string& conninfo);

// Connects with a libpq connection string (the password comes from libpq's
// own means: password file, service file, environment), within the connect
// deadline. Texts are exchanged as GBK, the plugin's code page; the server's
// statement_timeout matches the statement deadline.
ConnectOutcome Connect(std::shared_ptr<const Libpq> libpq, const std::string& conninfo,
                       Waiter* waiter = nullptr, Deadlines deadlines = {});

struct QueryResult {
    bool ok = false;
    std::string error;
    // Every value as text; SQL NULL reads as an empty text.
    std::vector<std::vector<std::string>> rows;
    // The server's SQLSTATE of a failed statement; empty when none came (a
    // lost connection, a deadline).
    std::string sqlstate = {};
};

// Each statement's deadline from now on (0: none), the server's
// statement_timeout with it; false when the server could not be told.
bool SetStatementDeadline(Connection& connection, int milliseconds);

// One statement with $1, $2, ... standing for `parameters` (all text).
QueryResult Execute(Connection& connection, std::string_view sql,
                    const std::vector<std::string>& parameters = {});

// False once the server has gone or the connection was closed (a failed
// statement then was no fault of the statement's own).
bool IsConnected(const Connection& connection);

// A failure worth trying again later: the connection went, a deadline
// passed, or the server's SQLSTATE says the statement itself is sound
// (connection, rollback, resources, operator intervention, system error,
// lock not available, read-only transaction).
bool IsTransientFailure(const Connection& connection, const QueryResult& result);

struct Notification {
    std::string channel;
    std::string payload;
};

// Reads what the server sent meanwhile without waiting and gives the
// notifications of the channels this connection LISTENs to.
std::vector<Notification> TakeNotifications(Connection& connection);

}  // namespace kerbo::store
