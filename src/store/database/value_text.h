// Numbers from the text of a database value. A value another program wrote
// may be anything: what is not a number reads as 0, a float that is not
// finite as 0, an integer out of range is clamped.
#pragma once

#include <cstdint>
#include <string_view>

namespace kerbo::store {

float FloatValue(std::string_view text);
std::int32_t IntValue(std::string_view text);
std::int64_t BigintValue(std::string_view text);

}  // namespace kerbo::store
