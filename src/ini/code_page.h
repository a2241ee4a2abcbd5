// Conversion between UTF-8 and the server's code page (GBK, code page 936),
// as the platform's private-profile reader converts a file that begins with
// a UTF-8 byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::ini {

// False (and `out` empty) when the text holds bytes that are not valid in
// the source encoding or characters the target cannot hold.
bool Utf8ToGbk(std::string_view text, std::string& out);
bool GbkToUtf8(std::string_view text, std::string& out);

}  // namespace kerbo::ini
