// A libpq that fails calls on purpose, behind the same function table as
// the real one (which it wraps): after Arm(n, kind), the n-th counted call
// fails with `kind`. Counted are the calls that talk to the server: connect
// (start and poll), send, flush, consume and result. A SQLSTATE is the
// server's answer to a statement, so those kinds count sends only: the n-th
// statement is replaced by one the server refuses with that SQLSTATE (the
// server really rolls the transaction back). A sweep arms n = 1, 2, ...
// until an operation completes without meeting the fault.
#pragma once

#include <memory>
#include <string>

#include "store/postgres/libpq_library.h"

namespace kerbo::testing {

enum class DatabaseFault {
    kLost,       // the connection breaks
    kTransient,  // SQLSTATE 40001 (serialization failure)
    kPermanent,  // SQLSTATE 22P02 (invalid text representation)
    kNoAnswer,   // the server says nothing more: only a deadline ends the wait
};

// One per process: libpq's table holds plain functions.
class FaultInjectingLibpq {
public:
    // Null when the real libpq cannot be loaded.
    static std::shared_ptr<const store::Libpq> Wrap(std::shared_ptr<const store::Libpq> real);
    // Counts calls from now on; the n-th fails (0: none does).
    static void Arm(int n, DatabaseFault kind);
    // Whether the armed call came, and which it was.
    static bool Met();
    static std::string MetCall();
};

}  // namespace kerbo::testing
