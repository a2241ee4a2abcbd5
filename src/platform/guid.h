// Event identities: 128 random bits from the operating system.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kerbo::platform {

struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const Guid&, const Guid&) = default;
};

Guid CreateGuid();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", for logs.
std::string GuidText(const Guid& guid);

}  // namespace kerbo::platform
