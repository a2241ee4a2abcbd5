// GBK <-> UTF-8 with the system's converter (iconv on Linux, the code-page
// functions on Windows).
#pragma once

#include <string>
#include <string_view>

namespace kerbo::host {

// Converts all of `in`, appending to *out; false (output unspecified) when
// any of it fails.
bool GbkToUtf8(std::string_view in, std::string* out);
bool Utf8ToGbk(std::string_view in, std::string* out);

}  // namespace kerbo::host
