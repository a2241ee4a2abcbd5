// Console lines: every line goes through the server's log function, one call
// per line. Before Load (or in unit tests) lines go to a test sink, if any.
#pragma once

#include <functional>
#include <string>

#include "abi/amx.h"

namespace kerbo::host {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetHostLog(abi::LogPrintfFn log);
// Unit tests collect the formatted lines instead of a server console.
void SetLogSinkForTesting(std::function<void(const std::string&)> sink);

}  // namespace kerbo::host
