// Text for HTML and SVG pages: every name and description is player input.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::track {

// UTF-8 text made safe as element content and as a quoted attribute value:
// & < > " ' become character references.
std::string EscapeHtml(std::string_view utf8);

// GBK text (names, descriptions) as escaped UTF-8; bytes that are no GBK
// character and control bytes show as U+FFFD.
std::string GbkToHtml(std::string_view gbk);

// The same, with the game's {RRGGBB} colour tags shown as coloured spans
// (each tag colours the text up to the next one), as players see them.
std::string GbkToHtmlWithColours(std::string_view gbk);

// A file name for a page about `name` that is safe on any file system and in
// any URL: lower-case letters, digits and '-', followed by a hash of the
// exact bytes, so that names differing only in case or in bytes that are not
// kept still get pages of their own. Never empty, never "." or "..".
std::string PageName(std::string_view name);

}  // namespace kerbo::track
