// The names of the exception codes the crash report shows.
#pragma once

#include <cstdint>

namespace kerbo::crash {

// "ACCESS_VIOLATION" for 0xC0000005 and so on; nullptr for a code without a
// name of its own.
const char* ExceptionName(std::uint32_t code);

}  // namespace kerbo::crash
