// The encoding rules; the conversions themselves are the system's
// (gbk_codec.cpp, win32/gbk_codec.cpp).
#include "gbk_utf8.h"

namespace kerbo::gbk {

std::size_t AppendDoubleByteAsUtf8(std::string_view gbk, std::string* utf8) {
    if (gbk.size() < 2) return 0;
    const auto lead = static_cast<unsigned char>(gbk[0]);
    const auto trail = static_cast<unsigned char>(gbk[1]);
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail == 0xFF) return 0;
    // ToUtf8 may leave partial output when it fails, so the result goes through a temporary and
    // utf8 stays unchanged.
    std::string converted;
    if (!ToUtf8(gbk.substr(0, 2), &converted)) return 0;
    utf8->append(converted);
    return 2;
}

std::string ToUtf8Lenient(std::string_view gbk) {
    std::string out;
    // Two GBK bytes usually become three in UTF-8, hence half as much again; U+FFFD takes three
    // for one, and the string then grows.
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
            // Stepping one byte gives the next its own chance: 0x81 0x30 becomes U+FFFD and then
            // "0".
            ++i;
        }
    }
    return out;
}

}  // namespace kerbo::gbk
