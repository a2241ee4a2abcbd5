/*
 * Turns raw bytes into parameter text; no bytes give a bare "\x".
 */
#include "store/postgres/bytea_text.h"

namespace kerbo::store {

std::string ByteaParameter(std::string_view bytes) { return "\\x" + HexOfBytes(bytes); }

}  // namespace kerbo::store
