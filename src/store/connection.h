// One connection to a PostgreSQL server. Every call blocks: it is meant for
// a thread of its own, never for the server's thread. Every statement goes
// through PQexecParams: values travel as parameters, never inside the SQL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/libpq_library.h"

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

struct Connection {
    std::shared_ptr<const Libpq> libpq;  // kept loaded while the connection lives
    ConnectionHandle handle;
};

struct ConnectOutcome {
    std::optional<Connection> connection;
    std::string error;  // libpq's message, which never holds the password
};

// Connects with a libpq connection string (the password comes from libpq's
// own means: password file, service file, environment). Texts are exchanged
// as GBK, the plugin's code page.
ConnectOutcome Connect(std::shared_ptr<const Libpq> libpq, const std::string& conninfo);

struct QueryResult {
    bool ok = false;
    std::string error;
    // Every value as text; SQL NULL reads as an empty text.
    std::vector<std::vector<std::string>> rows;
};

// One statement with $1, $2, ... standing for `parameters` (all text).
QueryResult Execute(Connection& connection, std::string_view sql,
                    const std::vector<std::string>& parameters = {});

// False once the server has gone (a failed statement then was no fault of
// the statement's own).
bool IsConnected(const Connection& connection);

struct Notification {
    std::string channel;
    std::string payload;
};

// Reads what the server sent meanwhile without waiting and gives the
// notifications of the channels this connection LISTENs to.
std::vector<Notification> TakeNotifications(Connection& connection);

}  // namespace kerbo::store
