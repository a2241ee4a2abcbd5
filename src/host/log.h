// Console lines: every line goes through the server's log function, one call
// per line. Before Load hands that function over, lines are dropped.
#pragma once

#include "abi/amx.h"

namespace kerbo::host {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetHostLog(abi::LogPrintfFn log);

}  // namespace kerbo::host
