// Statement parameters made of numbers: texts PostgreSQL reads back exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kerbo::store {

// The shortest text that reads back as the same float (a real parameter).
std::string FloatText(float value);
// "{1,2,3}", an integer[] parameter.
std::string IntArrayText(const std::vector<std::int32_t>& values);

}  // namespace kerbo::store
