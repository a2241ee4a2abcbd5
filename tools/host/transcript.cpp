#include "transcript.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>

namespace kerbo::hostsim {
namespace {

std::vector<std::vector<std::string>> captures;
std::function<void(std::string)> sink;  // instead of standard output

// One converter per direction, opened on first use and kept: opening one
// loads a conversion module.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }

    // Converts all of `in`; false (output unspecified) when any of it fails.
    bool convert(std::string_view in, std::string* out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            cd_ = iconv_open(to_, from_);
            if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        while (inLeft > 0) {
            char buffer[256];
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out->append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        char buffer[64];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return false;
        }
        out->append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return true;
    }

private:
    const char* to_;
    const char* from_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

Converter& GbkToUtf8() {
    static Converter converter("UTF-8", "GBK");
    return converter;
}

Converter& Utf8ToGbk() {
    static Converter converter("GBK", "UTF-8");
    return converter;
}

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
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            AppendAscii(&out, byte, form);
            ++i;
            continue;
        }
        // A GBK character is a lead byte and one trail byte; one that does not
        // convert shows its lead byte, and the next byte starts afresh.
        std::string utf8;
        const bool lead = byte >= 0x81 && byte <= 0xFE && i + 1 < gbk.size();
        const auto trail = lead ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        if (lead && trail >= 0x40 && trail != 0x7F && trail != 0xFF &&
            GbkToUtf8().convert(gbk.substr(i, 2), &utf8)) {
            out.append(utf8);
            i += 2;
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
    auto flush = [&](std::size_t end) {
        const std::string_view piece = text.substr(start, end - start);
        bool ascii = true;
        for (char c : piece) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            gbk->append(piece);
            return true;
        }
        return Utf8ToGbk().convert(piece, gbk);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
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
    if (text == "-0.000") text = "0.000";
    return text;
}

std::string FormatHex(abi::cell value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace kerbo::hostsim
