// Small routines shared by every data-file reader and writer: splitting list
// values, writing integers, and converting the numeric fields of a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini.h"

namespace kerbo::data {

// Splits at every separator, without trimming: always one item more than
// the text has separators ("" gives one empty item, "a," gives "a" and "").
std::vector<std::string> SplitList(std::string_view text, char separator);

// The same split without copies, for the readers: stores the first
// `capacity` items as views into `text` and returns the number of items.
std::size_t SplitFields(std::string_view text, char separator, std::string_view* fields,
                        std::size_t capacity);

// Sets the key to the value in plain decimal (minus sign when negative).
void WriteIniInt(ini::IniFile& file, std::string_view section, std::string_view key,
                 std::int32_t value);

// The longest numeric prefix after leading blanks, 0 when there is none.
// Integers: optional sign and decimal digits, clamped to 32 bits. Floats:
// optional sign, digits with an optional point and fraction, an optional
// exponent; no hexadecimal, infinity or NaN forms; always finite (beyond the
// float range: the largest float of the same sign).
std::int32_t FieldToInt(std::string_view field);
float FieldToFloat(std::string_view field);

// Fixed-point text with exactly `decimals` digits after the point, as
// printf's "%.*f" in the C locale.
std::string FormatFixed(double value, int decimals);
void AppendFixed(std::string& text, double value, int decimals);

}  // namespace kerbo::data
