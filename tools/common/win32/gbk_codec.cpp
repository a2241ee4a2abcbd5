// ToUtf8 and FromUtf8 on the plugin's own conversions: on Windows they call
// the code-page functions, which need nothing opened and kept as iconv does.
#include <string>

#include "gbk_utf8.h"
#include "ini/code_page.h"

namespace kerbo::gbk {
namespace {

bool Append(bool (*convert)(std::string_view, std::string&), std::string_view in,
            std::string* out) {
    std::string converted;
    if (!convert(in, converted)) return false;
    out->append(converted);
    return true;
}

}  // namespace

bool ToUtf8(std::string_view gbk, std::string* utf8) { return Append(ini::GbkToUtf8, gbk, utf8); }

bool FromUtf8(std::string_view utf8, std::string* gbk) { return Append(ini::Utf8ToGbk, utf8, gbk); }

}  // namespace kerbo::gbk
