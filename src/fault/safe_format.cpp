/*
 * Formats into the caller's buffer with no allocation. SafeFormatV parses each directive, Digits
 * turns numbers into text in a local buffer, and PutPadded applies width and flags. Output::put is
 * the one way into the result and silently drops what does not fit, so a long text is cut rather
 * than overrun.
 */
#include "fault/safe_format.h"

#include <cstdint>

namespace kerbo::fault {
namespace {

struct Output {
    char* out;
    std::size_t size;
    std::size_t length = 0;

    // One byte stays free for the terminator: size 4 keeps 3 characters. Writing the test as
    // length + 1 avoids the wrap that size - 1 would have at size 0.
    void put(char c) {
        if (length + 1 < size) out[length++] = c;
    }
};

struct Directive {
    bool zeroPad = false;
    bool leftAlign = false;
    int width = 0;
};

// Zero padding applies only to numbers and yields to left alignment; text is padded with spaces. A
// width smaller than the text never cuts it.
void PutPadded(Output& o, const char* text, std::size_t length, const Directive& directive,
               bool numeric) {
    const std::size_t pad =
        directive.width > 0 && static_cast<std::size_t>(directive.width) > length
            ? static_cast<std::size_t>(directive.width) - length
            : 0;
    const char fill = directive.zeroPad && numeric && !directive.leftAlign ? '0' : ' ';
    std::size_t start = 0;
    // The sign goes before the zeros: -5 with "%04d" has a pad of 2 and gives "-005".
    if (fill == '0' && length > 0 && text[0] == '-') {
        o.put('-');
        start = 1;
    }
    if (!directive.leftAlign)
        for (std::size_t i = 0; i < pad; ++i) o.put(fill);
    for (std::size_t i = start; i < length; ++i) o.put(text[i]);
    if (directive.leftAlign)
        for (std::size_t i = 0; i < pad; ++i) o.put(' ');
}

// Digits come out lowest first and are then reversed. The do-while gives "0" for zero, and 24
// bytes are enough because a 64-bit value has at most 20 decimal digits. The result has no
// terminator; callers use the count.
std::size_t Digits(std::uint64_t value, unsigned base, bool upper, char* buffer) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    std::size_t count = 0;
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
    return count;
}

}  // namespace

std::size_t SafeFormatV(char* out, std::size_t size, const char* format, std::va_list args) {
    Output o{out, size};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            o.put(*p);
            continue;
        }
        const char* start = p++;
        Directive directive;
        for (;; ++p) {
            if (*p == '0') {
                directive.zeroPad = true;
            } else if (*p == '-') {
                directive.leftAlign = true;
            } else {
                break;
            }
        }
        while (*p >= '0' && *p <= '9') directive.width = directive.width * 10 + (*p++ - '0');
        int longs = 0;
        bool sized = false;
        // 'h' is skipped without effect, since a short passed through "..." arrives as an int.
        while (*p == 'l' || *p == 'z' || *p == 'h') {
            if (*p == 'l') ++longs;
            if (*p == 'z') sized = true;
            ++p;
        }
        char buffer[32];
        switch (*p) {
            case 's': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) text = "(null)";
                std::size_t length = 0;
                while (text[length] != '\0') ++length;
                PutPadded(o, text, length, directive, false);
                break;
            }
            case 'c':
                buffer[0] = static_cast<char>(va_arg(args, int));
                PutPadded(o, buffer, 1, directive, false);
                break;
            case 'd': {
                // The type read must match the one passed, or this and later arguments come out
                // wrong.
                std::int64_t value = sized        ? static_cast<std::int64_t>(va_arg(args, long))
                                     : longs >= 2 ? va_arg(args, long long)
                                     : longs == 1 ? va_arg(args, long)
                                                  : va_arg(args, int);
                std::size_t length = 0;
                std::uint64_t magnitude = static_cast<std::uint64_t>(value);
                if (value < 0) {
                    buffer[length++] = '-';
                    // Negated as unsigned because the lowest 64-bit value has no positive
                    // counterpart: its magnitude, 9223372036854775808, fits only here.
                    magnitude = 0 - magnitude;
                }
                length += Digits(magnitude, 10, false, buffer + length);
                PutPadded(o, buffer, length, directive, true);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                const std::uint64_t value = sized        ? va_arg(args, std::size_t)
                                            : longs >= 2 ? va_arg(args, unsigned long long)
                                            : longs == 1 ? va_arg(args, unsigned long)
                                                         : va_arg(args, unsigned);
                const std::size_t length = Digits(value, *p == 'u' ? 10 : 16, *p == 'X', buffer);
                PutPadded(o, buffer, length, directive, true);
                break;
            }
            case '%':
                o.put('%');
                break;
            // No argument is taken for an unknown directive, so "%5q" appears unchanged and the
            // next directive gets the next argument.
            default:
                // Unknown: copy the directive as it stands.
                for (const char* q = start; q <= p && *q != '\0'; ++q) o.put(*q);
                // The format ended inside a directive, as in "100%". Stepping back lets the loop's
                // ++p land on the terminator instead of beyond it.
                if (*p == '\0') --p;
                break;
        }
    }
    // Size 0 leaves no room even for the zero. The returned length is what was stored, not the
    // untruncated length snprintf would report.
    if (size > 0) out[o.length] = '\0';
    return o.length;
}

std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::size_t length = SafeFormatV(out, size, format, args);
    va_end(args);
    return length;
}

// Cuts to fit: "hello" into 4 bytes gives "hel" and returns 3.
std::size_t SafeCopy(char* out, std::size_t size, const char* text) {
    if (size == 0) return 0;
    std::size_t length = 0;
    while (text[length] != '\0' && length + 1 < size) {
        out[length] = text[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

}  // namespace kerbo::fault
