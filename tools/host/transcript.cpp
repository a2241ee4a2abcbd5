/*
 * Sends transcript lines to the innermost open capture, else to the sink, else to standard output,
 * and builds the text forms those lines use. The quoted and layout forms of GBK text come from one
 * decoding loop that takes the form as a parameter. Scenario text goes the other way, from UTF-8
 * with byte escapes to GBK. The captures and the sink are process-wide and unlocked, so calls must
 * not overlap between threads.
 */
#include "transcript.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "gbk_utf8.h"

namespace kerbo::hostsim {
namespace {

// Used as a stack, so captures may nest: lines go to the last entry, and an inner capture's lines
// reach the outer one only if its caller emits them again.
std::vector<std::vector<std::string>> captures;
std::function<void(std::string)> sink;  // instead of standard output

void AppendByteEscape(std::string* out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out->append(buffer);
}

// Quoted form: every escape. Layout form (for the terminal): line feeds,
// tabs, backslashes and double quotes as they are; other control bytes, the
// terminal's escape among them, still as \xHH.
enum class Form { kQuoted, kLayout };

void AppendAscii(std::string* out, unsigned char byte, Form form) {
    // Carriage return is not in this list, so it falls through to the switch and shows as \r in
    // both forms.
    if (form == Form::kLayout && (byte == '\\' || byte == '"' || byte == '\n' || byte == '\t')) {
        out->push_back(static_cast<char>(byte));
        return;
    }
    switch (byte) {
        case '\\':
            out->append("\\\\");
            return;
        case '"':
            out->append("\\\"");
            return;
        case '\n':
            out->append("\\n");
            return;
        case '\r':
            out->append("\\r");
            return;
        case '\t':
            out->append("\\t");
            return;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F) {
        AppendByteEscape(out, byte);
    } else {
        out->push_back(static_cast<char>(byte));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void Emit(std::string line) {
    if (!captures.empty()) {
        captures.back().push_back(std::move(line));
        return;
    }
    if (sink) {
        sink(std::move(line));
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void SetTranscriptSink(std::function<void(std::string)> lines) { sink = std::move(lines); }

void BeginCapture() { captures.emplace_back(); }

// Needs an open capture, because back() on an empty vector is undefined. The lines are moved out
// before the pop destroys their entry.
std::vector<std::string> EndCapture() {
    std::vector<std::string> lines = std::move(captures.back());
    captures.pop_back();
    return lines;
}

void FlushTranscript() { std::fflush(stdout); }

namespace {

std::string ShowGbk(std::string_view gbk, Form form) {
    std::string out;
    out.reserve(gbk.size() + 8);
    std::size_t i = 0;
    // Each round consumes at least one byte, so malformed input cannot stall the loop.
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            AppendAscii(&out, byte, form);
            ++i;
            continue;
        }
        // A GBK character is a lead byte and one trail byte; one that does not
        // convert shows its lead byte, and the next byte starts afresh.
        if (const std::size_t used = gbk::AppendDoubleByteAsUtf8(gbk.substr(i), &out)) {
            i += used;
        } else {
            AppendByteEscape(&out, byte);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string EscapeGbk(std::string_view gbk) { return ShowGbk(gbk, Form::kQuoted); }

std::string GbkAsLayout(std::string_view gbk) { return ShowGbk(gbk, Form::kLayout); }

std::string QuoteGbk(std::string_view gbk) { return "\"" + EscapeGbk(gbk) + "\""; }

bool ScenarioTextToGbk(std::string_view text, std::string* gbk) {
    gbk->clear();
    std::size_t start = 0;
    // Converts the pending piece from `start` up to `end` and appends it. Pure ASCII is the same
    // in both encodings and is copied without the converter; an empty piece takes that path too.
    auto flush = [&](std::size_t end) {
        const std::string_view piece = text.substr(start, end - start);
        bool ascii = true;
        for (char c : piece) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            gbk->append(piece);
            return true;
        }
        return gbk::FromUtf8(piece, gbk);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // Only a complete escape counts: \x41 gives 4 * 16 + 1 = 65, the letter A, while \x4 at
        // the end of the text or \xZZ stays as literal characters.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            // The text before the escape has to go out first to keep the byte order. As each piece
            // is converted alone, the raw byte itself is never checked against GBK. On failure
            // *gbk keeps what was appended so far.
            if (!flush(i)) return false;
            gbk->push_back(static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
            i += 4;
            start = i;
            continue;
        }
        ++i;
    }
    return flush(text.size());
}

std::string FormatFloat(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text(buffer);
    // Compared after rounding, so that small negatives such as -0.0004 lose their sign as well as
    // negative zero.
    if (text == "-0.000") text = "0.000";
    return text;
}

std::string FormatHex(abi::cell value) {
    char buffer[16];
    // The cast makes a negative cell print as its bit pattern: -1 gives 0xFFFFFFFF.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace kerbo::hostsim
