// Event identities from the component library's GUID generator.
#include "platform/guid.h"

// windows.h before the headers that need it.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <cstdio>
#include <cstring>

namespace kerbo::platform {

Guid CreateGuid() {
    GUID created{};
    Guid guid;
    if (CoCreateGuid(&created) != S_OK) return guid;
    // The bytes in the order GuidText shows them.
    const unsigned long data1 = created.Data1;
    guid.bytes[0] = static_cast<std::uint8_t>(data1 >> 24);
    guid.bytes[1] = static_cast<std::uint8_t>(data1 >> 16);
    guid.bytes[2] = static_cast<std::uint8_t>(data1 >> 8);
    guid.bytes[3] = static_cast<std::uint8_t>(data1);
    guid.bytes[4] = static_cast<std::uint8_t>(created.Data2 >> 8);
    guid.bytes[5] = static_cast<std::uint8_t>(created.Data2);
    guid.bytes[6] = static_cast<std::uint8_t>(created.Data3 >> 8);
    guid.bytes[7] = static_cast<std::uint8_t>(created.Data3);
    std::memcpy(guid.bytes.data() + 8, created.Data4, sizeof created.Data4);
    return guid;
}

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
