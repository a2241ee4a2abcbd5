// Setting a kept document's key from a row only where the reader would
// take another value from it: a key that already says the same (also in
// another spelling: "012" for 12, a missing key for its default) keeps its
// bytes, so an unchanged row gives its document back byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "ini/ini.h"

namespace kerbo::store {

// Text as Find reads it; a missing key reads as `fallback`.
void SetTextWhereDifferent(ini::IniFile& file, const char* section, const std::string& key,
                           const std::string& value, const char* fallback);
// An integer as the reader takes it (a missing key reads as `fallback`);
// `value` is a column's text.
void SetNumberWhereDifferent(ini::IniFile& file, const char* section, const char* key,
                             const std::string& value, std::int32_t fallback = 0);

}  // namespace kerbo::store
