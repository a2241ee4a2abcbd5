/*
 * Fills a table of libpq function pointers by asking the caller's lookup for each exported name,
 * and words the failure text when one is absent. The lookups share one string: it stays empty
 * while names are found, the first name not found is stored in it, and from then on the remaining
 * calls do nothing. That string is also the return value.
 */
#include "store/postgres/libpq_symbols.h"

namespace kerbo::store {
namespace {

// The cast takes the type of the field passed in, and nothing compares it with the library's real
// signature, so each name must be paired with its own field.
template <typename Function>
bool Resolve(const SymbolLookup& lookup, const char* name, Function& function,
             std::string& missing) {
    // Keeps the first absent name from being overwritten by a later one.
    if (!missing.empty()) return false;
    void* address = lookup(name);
    if (address == nullptr) {
        missing = name;
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

}  // namespace

// After a failure the table is only partly filled: without PQsocket, the fields up to finish are
// set, while socket and those after it keep their former values.
std::string ResolveLibpqFunctions(const SymbolLookup& lookup, LibpqFunctions& functions) {
    std::string missing;
    Resolve(lookup, "PQconnectStartParams", functions.connectStartParams, missing);
    Resolve(lookup, "PQconnectPoll", functions.connectPoll, missing);
    Resolve(lookup, "PQstatus", functions.status, missing);
    Resolve(lookup, "PQerrorMessage", functions.errorMessage, missing);
    Resolve(lookup, "PQfinish", functions.finish, missing);
    Resolve(lookup, "PQsocket", functions.socket, missing);
    Resolve(lookup, "PQsetnonblocking", functions.setnonblocking, missing);
    Resolve(lookup, "PQsendQueryParams", functions.sendQueryParams, missing);
    Resolve(lookup, "PQflush", functions.flush, missing);
    Resolve(lookup, "PQisBusy", functions.isBusy, missing);
    Resolve(lookup, "PQgetResult", functions.getResult, missing);
    Resolve(lookup, "PQresultStatus", functions.resultStatus, missing);
    Resolve(lookup, "PQresultErrorMessage", functions.resultErrorMessage, missing);
    Resolve(lookup, "PQresultErrorField", functions.resultErrorField, missing);
    Resolve(lookup, "PQntuples", functions.ntuples, missing);
    Resolve(lookup, "PQnfields", functions.nfields, missing);
    Resolve(lookup, "PQgetvalue", functions.getvalue, missing);
    Resolve(lookup, "PQgetisnull", functions.getisnull, missing);
    Resolve(lookup, "PQclear", functions.clear, missing);
    Resolve(lookup, "PQconsumeInput", functions.consumeInput, missing);
    Resolve(lookup, "PQnotifies", functions.notifies, missing);
    Resolve(lookup, "PQfreemem", functions.freemem, missing);
    Resolve(lookup, "PQconninfoParse", functions.conninfoParse, missing);
    Resolve(lookup, "PQconninfoFree", functions.conninfoFree, missing);
    return missing;
}

std::string MissingFunctionText(const std::string& path, const std::string& missing) {
    return "the PostgreSQL client library \"" + path + "\" has no function " + missing +
           " (too old a libpq?)";
}

}  // namespace kerbo::store
