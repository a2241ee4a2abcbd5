// ToUtf8 and FromUtf8 on iconv.
#include <iconv.h>

#include <cerrno>

#include "gbk_utf8.h"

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
        // A failed open leaves cd_ at the invalid value, so the next call tries again.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            cd_ = iconv_open(to_, from_);
            if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        }
        // The descriptor outlives each call, so its state is reset first; otherwise a text that
        // failed halfway could affect the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        while (inLeft > 0) {
            char buffer[256];
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out->append(buffer, static_cast<std::size_t>(outPtr - buffer));
            // E2BIG says that the 256-byte buffer is full, not that the text is bad: iconv has
            // moved inPtr and inLeft past what it converted, and the loop goes on. 300 ASCII bytes
            // take two rounds, 256 and then 44. Other errors, such as an invalid sequence or a
            // character cut off at the end, fail the call with the earlier output already in out.
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        char buffer[64];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // A null input asks iconv to write any closing shift sequence.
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

}  // namespace kerbo::gbk
