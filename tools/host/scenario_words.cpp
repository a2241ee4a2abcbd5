/*
 * Turns one raw scenario line into words, and those words into checked values. Split stores each
 * word with the offset where it ends, so a command can take single words or, through restAfter,
 * the untouched remainder of the line. The converters build on one another: PlayerId and Flag go
 * through Integer, Position through Float, and EditPosition through EditFloat, which falls back to
 * Float. Bad input ends in Fail, so the caller gets a checked value or a LineError. Words are
 * views into the raw text, which must outlive the Line.
 */
#include "scenario_words.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "transcript.h"

namespace kerbo::hostsim {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A word as an error message shows it: control bytes (a zero byte would end
// the message) as \xHH.
std::string Shown(std::string_view word) {
    std::string shown;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown.push_back(c);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", byte);
        shown += escape;
    }
    return shown;
}

}  // namespace

// Skips exactly one blank after word i, so further blanks belong to the text: for "say  hi" with
// two blanks, restAfter(0) gives " hi". A line that stops right at word i fails, while a single
// trailing blank gives an empty rest.
std::string_view Line::restAfter(std::size_t i) const {
    const std::size_t end = words[i].end;
    if (end >= raw.size()) Fail("too few arguments for " + std::string(word(0)));
    return raw.substr(end + 1);
}

void Fail(const std::string& message) { throw LineError(message); }

Line Split(std::string_view raw) {
    Line line{raw, {}};
    std::size_t i = 0;
    while (i < raw.size()) {
        while (i < raw.size() && IsBlank(raw[i])) ++i;
        // Trailing blanks end here with no word begun; without this check an empty word would be
        // added.
        if (i == raw.size()) break;
        const std::size_t start = i;
        while (i < raw.size() && !IsBlank(raw[i])) ++i;
        line.words.push_back(Word{raw.substr(start, i - start), i});
    }
    return line;
}

void Arity(const Line& line, std::size_t least, std::size_t most) {
    if (line.size() < least || line.size() > most) {
        Fail("wrong number of arguments for " + std::string(line.word(0)));
    }
}

// --- Values -----------------------------------------------------------------

[[noreturn]] void BadNumber(std::string_view word) { Fail("bad number \"" + Shown(word) + "\""); }

abi::cell Integer(std::string_view word) {
    std::string_view digits = word;
    bool negative = false;
    if (digits.starts_with('-') || digits.starts_with('+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Checked on the whole word: a zero byte must not end the number early.
    const bool wellFormed =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
            return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                              : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    // strtoull reports overflow only through errno and never clears it, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const unsigned long long magnitude =
        wellFormed ? std::strtoull(std::string(digits).c_str(), nullptr, base) : 0;
    const bool complete = wellFormed && errno == 0;
    // Hex may spell the full 32 bits (0xFFFFFFFF); a negative number, hex or
    // decimal, goes down to -2147483648 and never wraps round.
    const unsigned long long limit =
        negative ? 0x80000000ull : (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull);
    if (!complete || magnitude > limit) BadNumber(word);
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Negating in unsigned arithmetic keeps the lowest value free of signed overflow: 0u -
    // 0x80000000 is 0x80000000, which as a cell is -2147483648.
    return static_cast<abi::cell>(negative ? 0u - bits : bits);
}

float Float(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also takes hex floats, nan and inf. These letters rule them out, while e stays
    // allowed for exponents such as 1e3.
    const bool isHexOrWord = text.find_first_of("xXnNiI") != std::string::npos;
    const bool whole = !text.empty() && end == text.c_str() + text.size();
    if (!whole || isHexOrWord || !std::isfinite(static_cast<float>(value))) BadNumber(word);
    return static_cast<float>(value);
}

int PlayerId(std::string_view word) {
    const abi::cell id = Integer(word);
    if (id < 0 || id >= kServerPlayerSlots) {
        Fail("player id " + std::to_string(id) + " outside 0..499");
    }
    return id;
}

int Flag(const Line& line, std::size_t i) {
    if (line.size() <= i) return 1;
    const abi::cell value = Integer(line.word(i));
    if (value != 0 && value != 1) BadNumber(line.word(i));
    return value;
}

std::string Text(std::string_view text) {
    std::string gbk;
    if (!ScenarioTextToGbk(text, &gbk)) Fail("text has no GBK form: " + std::string(text));
    // The limit counts GBK bytes after conversion, not the length of the text in the scenario.
    if (gbk.size() > kMaxTextBytes) {
        Fail("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    }
    return gbk;
}

Vec3 Position(const Line& line, std::size_t first) {
    return Vec3{Float(line.word(first)), Float(line.word(first + 1)), Float(line.word(first + 2))};
}

namespace {

float EditFloat(std::string_view word) {
    if (word == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (word == "inf") return std::numeric_limits<float>::infinity();
    if (word == "-inf") return -std::numeric_limits<float>::infinity();
    return Float(word);
}

}  // namespace

Vec3 EditPosition(const Line& line, std::size_t first) {
    return Vec3{EditFloat(line.word(first)), EditFloat(line.word(first + 1)),
                EditFloat(line.word(first + 2))};
}

// The size test must come first, since a blank line has no word 0. A # further along the line is
// ordinary text.
bool Skipped(const Line& line) { return line.size() == 0 || line.word(0)[0] == '#'; }

}  // namespace kerbo::hostsim
