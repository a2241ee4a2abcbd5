// A bytea value as text: statements take and give it in hex ("decode($1,
// 'hex')", "encode(column, 'hex')"), so the bytes travel unchanged whatever
// the server's bytea_output and the client encoding are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kerbo::store {

std::string HexOfBytes(std::string_view bytes);
// nullopt for a text that is not hex digits in pairs.
std::optional<std::string> BytesOfHex(std::string_view hex);

}  // namespace kerbo::store
