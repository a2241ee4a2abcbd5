// ToUtf8 and FromUtf8 on the code-page functions (GBK is code page 936).
#include "gbk_utf8.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace kerbo::gbk {
namespace {

constexpr UINT kGbkCodePage = 936;

bool ToWide(UINT codePage, std::string_view in, std::wstring* wide) {
    wide->clear();
    if (in.empty()) return true;
    const int length = static_cast<int>(in.size());
    const int needed =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide->resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), length, wide->data(),
                               needed) == needed;
}

// A character the code page lacks is a failure, never a '?' or a look-alike.
bool FromWide(UINT codePage, const std::wstring& wide, std::string* out) {
    if (wide.empty()) return true;
    const int length = static_cast<int>(wide.size());
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultArg = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int needed = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0,
                                           nullptr, usedDefaultArg);
    if (needed <= 0 || usedDefault) return false;
    std::string converted(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), length, converted.data(), needed, nullptr,
                            usedDefaultArg) != needed ||
        usedDefault) {
        return false;
    }
    out->append(converted);
    return true;
}

}  // namespace

bool ToUtf8(std::string_view gbk, std::string* utf8) {
    std::wstring wide;
    return ToWide(kGbkCodePage, gbk, &wide) && FromWide(CP_UTF8, wide, utf8);
}

bool FromUtf8(std::string_view utf8, std::string* gbk) {
    std::wstring wide;
    return ToWide(CP_UTF8, utf8, &wide) && FromWide(kGbkCodePage, wide, gbk);
}

}  // namespace kerbo::gbk
