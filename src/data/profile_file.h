// Profile files: one INI file per player, named after the player, in the
// players directory.
#pragma once

#include <string>
#include <string_view>

#include "data/career.h"

namespace kerbo::data {

// A name that can be used as it is as a file name in the players directory:
// not empty, not "." or "..", no '/', '\' or control byte. Walks GBK
// characters: a trail byte is never taken for '\' (錦 is E5 5C).
bool IsPlainFileName(std::string_view name);
std::string ProfilePath(std::string_view playerName);

// The file format itself, on a career and a path; the stores (src/store) keep
// the files. ReadProfileText reads the text of the file at `path` (named in
// console lines).
bool ReadProfileFile(const std::string& path, Career& career);
void ReadProfileText(std::string_view text, const std::string& path, Career& career);
[[nodiscard]] bool WriteProfileFile(const std::string& path, const Career& career);
// The text WriteProfileFile would write over a file holding `keptText`.
std::string ProfileText(const Career& career, std::string_view keptText);

}  // namespace kerbo::data
