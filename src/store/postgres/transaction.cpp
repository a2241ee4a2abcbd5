#include "store/postgres/transaction.h"

#include <string>

namespace kerbo::store {
namespace {

// The work's own failure is what the caller needs to hear; a failed
// COMMIT or RELEASE replaces a success.
QueryResult Finish(Connection& connection, QueryResult outcome) {
    const QueryResult end = Execute(connection, outcome.ok ? "COMMIT" : "ROLLBACK");
    return outcome.ok && !end.ok ? end : outcome;
}

}  // namespace

QueryResult InTransaction(Connection& connection, const std::function<QueryResult()>& work) {
    const QueryResult begin = Execute(connection, "BEGIN");
    if (!begin.ok) return begin;
    return Finish(connection, work());
}

QueryResult InSavepoint(Connection& connection, std::string_view name,
                        const std::function<QueryResult()>& work) {
    const std::string savepoint(name);
    const QueryResult begin = Execute(connection, "SAVEPOINT " + savepoint);
    if (!begin.ok) return begin;
    QueryResult outcome = work();
    if (!outcome.ok) {
        // Undone, then dropped: a long run of failures stacks no savepoints.
        (void)Execute(connection, "ROLLBACK TO SAVEPOINT " + savepoint);
    }
    const QueryResult release = Execute(connection, "RELEASE SAVEPOINT " + savepoint);
    return outcome.ok && !release.ok ? release : outcome;
}

}  // namespace kerbo::store
