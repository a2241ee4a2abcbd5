/*
 * Opens a database connection and turns a failure to load libpq, to accept the connection string
 * or to connect into one printable message. The steps run in that order, and the first to fail
 * returns an empty connection with the error filled in. On success the error is empty and the
 * connection belongs to the caller.
 */
#include "database_access.h"

#include <utility>

#include "store/postgres/connection_description.h"
#include "store/postgres/libpq_library.h"

namespace kerbo::track {

std::string SafeConnectionError(const store::LibpqFunctions& libpq, const std::string& message,
                                const std::string& conninfo) {
    const std::string logged = store::DescribeConnectionForLog(libpq, conninfo);
    std::string safe;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t open = message.find('"', at);
        const std::size_t close = open == std::string::npos ? open : message.find('"', open + 1);
        if (close == std::string::npos) {
            safe += message.substr(at);
            break;
        }
        const std::string quoted = message.substr(open + 1, close - open - 1);
        // A quoted part is hidden only when it occurs in conninfo but not in the loggable
        // description: if conninfo holds hunter2 and the description does not, near "hunter2"
        // becomes near "...". An empty quote is kept, since find would match an empty string
        // anywhere.
        const bool hidden = !quoted.empty() && conninfo.find(quoted) != std::string::npos &&
                            logged.find(quoted) == std::string::npos;
        safe += message.substr(at, open - at) + '"' + (hidden ? "..." : quoted) + '"';
        // Moves past the closing quote, which would otherwise be taken as the next opening one.
        at = close + 1;
    }
    // libpq's messages run over lines; one line is printed.
    for (char& c : safe) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return safe;
}

DatabaseOpen OpenDatabase(const std::string& conninfo) {
    store::LibpqLoad load = store::LoadLibpq();
    if (!load.libpq) return {std::nullopt, "cannot reach the database: " + load.failure};
    const store::LibpqFunctions& pq = load.libpq->functions;
    // A string libpq cannot read describes nothing: no empty brackets then.
    const std::string described = store::DescribeConnectionForLog(pq, conninfo);
    const std::string named =
        described.empty() ? std::string("the database") : "the database (" + described + ")";
    // Checked before connecting, so a string with a fault is not handed to Connect.
    const std::string fault = store::ConnectionStringFault(pq, conninfo);
    if (!fault.empty()) {
        return {std::nullopt, "cannot connect to " + named + ": the connection string " + fault};
    }
    store::ConnectOutcome outcome = store::Connect(load.libpq, conninfo);
    if (!outcome.connection) {
        return {std::nullopt, "cannot connect to " + named + ": " +
                                  SafeConnectionError(pq, outcome.error, conninfo)};
    }
    // The server's notices (a migration's "already exists") are not for the operator.
    (void)store::Execute(*outcome.connection,
                         "SELECT set_config('client_min_messages', 'warning', false)");
    return {std::move(outcome.connection), {}};
}

}  // namespace kerbo::track
