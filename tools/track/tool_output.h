// What kerbo-track prints: results to standard output, one "kerbo-track:"
// line per problem to standard error, GBK shown as UTF-8.
#pragma once

#include <string>

namespace kerbo::track {

std::string Shown(const std::string& gbk);
void Print(const std::string& text);
void Error(const std::string& text);

}  // namespace kerbo::track
