// A bytea value as text: statements take it in bytea's hex input form
// ("$1::bytea" given ByteaParameter's "\x..."), and give it in hex
// ("encode(column, 'hex')"), so the bytes travel unchanged whatever the
// server's bytea_output and the client encoding are: only ASCII travels.
#pragma once

#include <string>
#include <string_view>

#include "store/database/hex_text.h"

namespace kerbo::store {

// "\x" and the hex of the bytes: a bytea parameter.
std::string ByteaParameter(std::string_view bytes);

}  // namespace kerbo::store
