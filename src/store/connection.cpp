/*
 * Wraps the libpq functions of a loaded library in calls that return plain values. Connect opens a
 * connection and sets up its session, Execute runs one statement and copies its rows out, and
 * TakeNotifications drains what the server has sent. Failures come back as texts in the results,
 * and IsConnected then tells a lost connection from a refused statement.
 */
#include "store/connection.h"

#include <utility>

namespace kerbo::store {
namespace {

// libpq's messages end in a newline; a console line adds its own.
std::string TrimmedMessage(const char* message) {
    // A null or blank message still becomes a text, so a failure is not reported with an empty
    // error.
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.empty() ? "no message from libpq" : text;
}

// Copies the values, since those libpq returns die with the result. A command without rows gives
// an empty list.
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

}  // namespace

ConnectOutcome Connect(std::shared_ptr<const Libpq> libpq, const std::string& conninfo) {
    const LibpqFunctions& pq = libpq->functions;
    // Even a failed connect gives a connection object that must be finished.
    ConnectionHandle handle(pq.connectdb(conninfo.c_str()), ConnectionFinisher{pq.finish});
    if (!handle) return {std::nullopt, "libpq could not allocate a connection"};
    if (pq.status(handle.get()) != kConnectionOk) {
        return {std::nullopt, TrimmedMessage(pq.errorMessage(handle.get()))};
    }
    // `pq` stays valid after the move, as the library object itself does not move. Connection
    // declares the library before the handle, so the handle is finished while the library is still
    // loaded.
    Connection connection{std::move(libpq), std::move(handle)};
    // The `false` makes both settings last for the session instead of the transaction. Level
    // 'warning' keeps notices from being sent.
    const QueryResult encoding = Execute(connection,
                                         "SELECT set_config('client_encoding', $1, false),"
                                         " set_config('client_min_messages', 'warning', false)",
                                         {"GBK"});
    if (!encoding.ok) return {std::nullopt, encoding.error};
    return {std::move(connection), {}};
}

// The parameters go as text with no types given, so the server infers them; this is why statements
// cast with ::integer and the like. `values` only points into `parameters`, which must outlive the
// call.
QueryResult Execute(Connection& connection, std::string_view sql,
                    const std::vector<std::string>& parameters) {
    const LibpqFunctions& pq = connection.libpq->functions;
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    const std::string command(sql);
    ResultHandle result(
        pq.execParams(connection.handle.get(), command.c_str(), static_cast<int>(values.size()),
                      nullptr, values.data(), nullptr, nullptr, 0),
        ResultClearer{pq.clear});
    // Without a result object the message can only come from the connection.
    if (!result) return {false, TrimmedMessage(pq.errorMessage(connection.handle.get())), {}};
    const int status = pq.resultStatus(result.get());
    if (status != kCommandOk && status != kTuplesOk) {
        return {false, TrimmedMessage(pq.resultErrorMessage(result.get())), {}};
    }
    return {true, {}, ReadRows(pq, result.get())};
}

// Reads the status libpq holds and asks the server nothing, so a loss shows only after a call has
// run into it.
bool IsConnected(const Connection& connection) {
    return connection.libpq->functions.status(connection.handle.get()) == kConnectionOk;
}

std::vector<Notification> TakeNotifications(Connection& connection) {
    const LibpqFunctions& pq = connection.libpq->functions;
    std::vector<Notification> taken;
    // A failed read gives an empty list, just like a quiet channel; IsConnected tells them apart.
    if (pq.consumeInput(connection.handle.get()) == 0) return taken;
    while (LibpqNotify* notify = pq.notifies(connection.handle.get())) {
        taken.push_back(
            {notify->relname ? notify->relname : "", notify->extra ? notify->extra : ""});
        // libpq leaves each notification to its caller to free, here after its texts were copied.
        pq.freemem(notify);
    }
    return taken;
}

}  // namespace kerbo::store
