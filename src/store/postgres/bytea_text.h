// A bytea value as text: statements take it in bytea's hex input form
// ("$1::bytea" given ByteaParameter's "\x..."), and give it in hex
// ("encode(column, 'hex')"), so the bytes travel unchanged whatever the
// server's bytea_output and the client encoding are: only ASCII travels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kerbo::store {

std::string HexOfBytes(std::string_view bytes);
// "\x" and the hex of the bytes: a bytea parameter.
std::string ByteaParameter(std::string_view bytes);
// nullopt for a text that is not hex digits in pairs.
std::optional<std::string> BytesOfHex(std::string_view hex);

}  // namespace kerbo::store
