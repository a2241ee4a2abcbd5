/*
 * Turns untrusted GBK text into HTML and into page names. Text is converted to UTF-8, stripped of
 * control bytes and escaped, in that order. The coloured variant cuts the raw GBK at its colour
 * tags and sends each piece through the same steps, so the only markup in the result is its own
 * spans. Page names join a readable slug to a hash of the original bytes.
 */
#include "html_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "gbk_utf8.h"

namespace kerbo::track {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";
constexpr std::size_t kSlugLength = 32;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A colour tag at the start of `text`: '{', six hex digits, '}'.
bool IsColourTag(std::string_view text) {
    // The length test comes first so that the fixed indexes are in range. Text after the eighth
    // byte is ignored.
    if (text.size() < 8 || text[0] != '{' || text[7] != '}') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        if (!IsHexDigit(text[i])) return false;
    }
    return true;
}

// Control bytes other than tab and line feed have no place in a page.
std::string WithoutControls(std::string utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
            out.append(kReplacement);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The product wraps modulo 2 to the 64th, which is well defined for unsigned types. Any change to
// this function renames every page.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

}  // namespace

std::string EscapeHtml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 16);
    for (char c : utf8) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            case '\'':
                out.append("&#39;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string GbkToHtml(std::string_view gbk) {
    // Escaping comes last because it works on finished text: the references it adds must not be
    // escaped again.
    return EscapeHtml(WithoutControls(gbk::ToUtf8Lenient(gbk)));
}

// Pending text runs from start to i and is flushed at each tag. For "ab{FF0000}cd" the tag is
// found at 2, "ab" is flushed, a span with ff0000 opens, start and i become 10, and "cd" is
// flushed after the loop.
std::string GbkToHtmlWithColours(std::string_view gbk) {
    std::string out;
    bool spanOpen = false;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        // A tag is ASCII, so it can never be the trail byte of a character
        // that began before it: look for it only where a character starts.
        if (IsColourTag(gbk.substr(i))) {
            out.append(GbkToHtml(gbk.substr(start, i - start)));
            // At most one span is open at a time, so spans follow each other and never nest.
            if (spanOpen) out.append("</span>");
            // IsColourTag has proved these six characters to be hex digits, so they can go into
            // the attribute unescaped.
            std::string colour(gbk.substr(i + 1, 6));
            for (char& c : colour)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.append("<span style=\"color:#").append(colour).append("\">");
            spanOpen = true;
            i += 8;
            start = i;
            continue;
        }
        const auto byte = static_cast<unsigned char>(gbk[i]);
        // A lead byte takes its trail byte along, so a tag is not looked for in the middle of a
        // character. A lead byte at the very end steps by one to stay in range.
        i += (byte >= 0x81 && byte <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    }
    out.append(GbkToHtml(gbk.substr(start)));
    if (spanOpen) out.append("</span>");
    return out;
}

// The result has at most 49 characters: 32 of slug, a '-' and 16 hash digits. "Big  Loop!" gives
// the slug "big-loop": the second space adds no second '-', and the one from '!' is trimmed off.
std::string PageName(std::string_view name) {
    std::string slug;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (slug.size() >= kSlugLength) break;
        if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            slug.push_back(c);
        } else if (byte >= 'A' && byte <= 'Z') {
            slug.push_back(static_cast<char>(byte - 'A' + 'a'));
        } else if (!slug.empty() && slug.back() != '-') {
            slug.push_back('-');
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // A name without ASCII letters or digits leaves the slug empty, and the page name would then
    // start with '-'.
    if (slug.empty()) slug.push_back('n');
    char hash[20];
    // Sixteen digits and the terminator need 17 of the 20 bytes. Zero padding keeps the hash part
    // at a fixed length.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    slug.push_back('-');
    slug.append(hash);
    return slug;
}

}  // namespace kerbo::track
