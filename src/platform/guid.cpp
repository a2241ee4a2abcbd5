#include "platform/guid.h"

#include <sys/random.h>

#include <cstdio>

namespace kerbo::platform {

Guid CreateGuid() {
    Guid guid;
    std::size_t filled = 0;
    while (filled < guid.bytes.size()) {
        const ssize_t got = getrandom(guid.bytes.data() + filled, guid.bytes.size() - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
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
