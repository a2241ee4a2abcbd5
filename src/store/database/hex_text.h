// Bytes as hex digits and back: names travel so in notification payloads,
// and a database's bytes in its texts (PostgreSQL's bytea: bytea_text.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kerbo::store {

std::string HexOfBytes(std::string_view bytes);
// nullopt for a text that is not hex digits in pairs.
std::optional<std::string> BytesOfHex(std::string_view hex);

}  // namespace kerbo::store
