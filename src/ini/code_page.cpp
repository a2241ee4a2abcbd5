/*
 * Converts whole texts between UTF-8 and GBK with iconv. Each Convert call opens its own
 * Converter, which owns the iconv handle, and empties the output on failure so that no partial
 * text gets out.
 */
#include "ini/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace kerbo::ini {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    // iconv_open reports failure as -1, not as a null handle.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    bool Run(std::string_view text, std::string& out) {
        out.assign(text.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(text.data());  // iconv's signature; never written
        std::size_t inLeft = text.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            // Taken afresh each round, since the resize below may move the buffer.
            char* at = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t result = iconv(cd_, &in, &inLeft, &at, &outLeft);
            used = out.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) break;
            if (errno != E2BIG) return false;  // an invalid or unconvertible sequence
            // Only a full buffer gets here. iconv has already moved `in` and `inLeft` past what it
            // converted, so the next round carries on at `used`.
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return true;
    }

private:
    iconv_t cd_;
};

bool Convert(const char* to, const char* from, std::string_view text, std::string& out) {
    Converter converter(to, from);
    if (converter.valid() && converter.Run(text, out)) return true;
    out.clear();
    return false;
}

}  // namespace

bool Utf8ToGbk(std::string_view text, std::string& out) {
    return Convert("GBK", "UTF-8", text, out);
}
bool GbkToUtf8(std::string_view text, std::string& out) {
    return Convert("UTF-8", "GBK", text, out);
}

}  // namespace kerbo::ini
