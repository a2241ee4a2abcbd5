// The words and values of kerbo-host's scenario language: a line split into
// words, and the numbers, ids, flags, texts and positions the commands take.
// A malformed word ends the line with a LineError.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "abi/amx.h"
#include "world.h"

namespace kerbo::hostsim {

inline constexpr std::size_t kMaxTextBytes = 8192;

struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& message);

struct Word {
    std::string_view text;
    std::size_t end;  // offset just past the word in the line
};

struct Line {
    std::string_view raw;
    std::vector<Word> words;

    std::string_view word(std::size_t i) const { return words[i].text; }
    std::size_t size() const { return words.size(); }

    // The rest of the line after word `i` and the blank that ends it.
    std::string_view restAfter(std::size_t i) const;
};

// Words split at spaces and tabs.
Line Split(std::string_view raw);
// A blank line or a comment.
bool Skipped(const Line& line);
// Fails unless the line has least .. most words, the command included.
void Arity(const Line& line, std::size_t least, std::size_t most);

[[noreturn]] void BadNumber(std::string_view word);
// 32 bits, decimal or 0x hex; a negative one not below -2147483648.
abi::cell Integer(std::string_view word);
// A finite decimal.
float Float(std::string_view word);
// 0 .. 499.
int PlayerId(std::string_view word);
// Word i as 0 or 1; 1 when the line ends before it.
int Flag(const Line& line, std::size_t i);
// Scenario text (UTF-8, \xHH a raw byte) as GBK, at most kMaxTextBytes.
std::string Text(std::string_view text);
// Words first .. first+2 as floats.
Vec3 Position(const Line& line, std::size_t first);
// The same, where nan, inf and -inf are also taken (an edit result).
Vec3 EditPosition(const Line& line, std::size_t first);

}  // namespace kerbo::hostsim
