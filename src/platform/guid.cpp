// GuidText; CreateGuid is the platform's (create_guid.cpp).
#include "platform/guid.h"

#include <cstdio>

namespace kerbo::platform {

// Bytes print in storage order, none swapped. 32 digits, four hyphens and two braces make 38
// characters, which with the terminator fit the 40-byte buffer.
std::string GuidText(const Guid& g) {
    char text[40];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  g.bytes[0], g.bytes[1], g.bytes[2], g.bytes[3], g.bytes[4], g.bytes[5],
                  g.bytes[6], g.bytes[7], g.bytes[8], g.bytes[9], g.bytes[10], g.bytes[11],
                  g.bytes[12], g.bytes[13], g.bytes[14], g.bytes[15]);
    return text;
}

}  // namespace kerbo::platform
