#include "gbk_utf8.h"

#include <iconv.h>

#include <cerrno>

namespace kerbo::gbk {
namespace {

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

}  // namespace

bool ToUtf8(std::string_view gbk, std::string* utf8) { return GbkToUtf8().convert(gbk, utf8); }

bool FromUtf8(std::string_view utf8, std::string* gbk) { return Utf8ToGbk().convert(utf8, gbk); }

std::size_t AppendDoubleByteAsUtf8(std::string_view gbk, std::string* utf8) {
    if (gbk.size() < 2) return 0;
    const auto lead = static_cast<unsigned char>(gbk[0]);
    const auto trail = static_cast<unsigned char>(gbk[1]);
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail == 0xFF) return 0;
    std::string converted;
    if (!GbkToUtf8().convert(gbk.substr(0, 2), &converted)) return 0;
    utf8->append(converted);
    return 2;
}

std::string ToUtf8Lenient(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
        } else if (const std::size_t used = AppendDoubleByteAsUtf8(gbk.substr(i), &out)) {
            i += used;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

}  // namespace kerbo::gbk
