// The conversions on the system's code-page functions.
#include "ini/code_page.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::ini {
namespace {

constexpr UINT kGbkCodePage = 936;

// Measures first, then fills: the call with no buffer returns the length in wide characters.
// MB_ERR_INVALID_CHARS makes a malformed sequence fail instead of being dropped or replaced.
bool ToWide(UINT codePage, std::string_view text, std::wstring& wide) {
    wide.clear();
    // The API rejects a zero length and returns 0, which the check below would take for bad input.
    if (text.empty()) return true;
    const int length = static_cast<int>(text.size());
    const int needed =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<std::size_t>(needed));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                               needed) == needed;
}

// A character the target lacks is a failure, never a '?' or a look-alike.
bool FromWide(UINT codePage, const std::wstring& wide, std::string& out) {
    out.clear();
    if (wide.empty()) return true;
    const int length = static_cast<int>(wide.size());
    // For UTF-8 the API accepts neither WC_NO_BEST_FIT_CHARS nor a used-default pointer; passing
    // either makes the call fail.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultArg = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int needed = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0,
                                           nullptr, usedDefaultArg);
    if (needed <= 0 || usedDefault) return false;
    out.resize(static_cast<std::size_t>(needed));
    return WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), needed, nullptr,
                               usedDefaultArg) == needed &&
           !usedDefault;
}

// Goes through UTF-16: GBK D6 D0 becomes U+4E2D, then UTF-8 E4 B8 AD. `text` is fully read into
// `wide` before `out` is touched, so it may view `out` itself.
bool Convert(UINT to, UINT from, std::string_view text, std::string& out) {
    std::wstring wide;
    if (ToWide(from, text, wide) && FromWide(to, wide, out)) return true;
    // The second call in FromWide can fail after `out` was resized, so clear it here.
    out.clear();
    return false;
}

}  // namespace

bool Utf8ToGbk(std::string_view text, std::string& out) {
    return Convert(kGbkCodePage, CP_UTF8, text, out);
}
bool GbkToUtf8(std::string_view text, std::string& out) {
    return Convert(CP_UTF8, kGbkCodePage, text, out);
}

}  // namespace kerbo::ini
