// GBK (code page 936) <-> UTF-8 for the tools, which show the plugin's GBK
// texts and files to people on UTF-8 terminals and web pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kerbo::gbk {

// Converts all of the text; false (output unspecified) when any of it has no
// form in the other encoding.
bool ToUtf8(std::string_view gbk, std::string* utf8);
bool FromUtf8(std::string_view utf8, std::string* gbk);

// Appends the UTF-8 form of the double-byte character at the start of `gbk`
// and returns 2; returns 0 (appending nothing) when the text does not start
// with one (an ASCII byte, a stray lead or trail byte, a cut character).
std::size_t AppendDoubleByteAsUtf8(std::string_view gbk, std::string* utf8);

// The whole text as UTF-8: ASCII as it is, each byte that starts no GBK
// character as U+FFFD, so that any file's bytes can be shown.
std::string ToUtf8Lenient(std::string_view gbk);

}  // namespace kerbo::gbk
