// CreateGuid from the kernel's random source.
#include <sys/random.h>

#include "platform/guid.h"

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

}  // namespace kerbo::platform
