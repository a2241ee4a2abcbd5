/*
 * Builds the terminal forms of transcript items. GBK text passes through GbkAsLayout, colour tags
 * or text codes become escape sequences, and styled pieces end with a reset so that no style leaks
 * into the next line. Widths are measured on text with its tags removed and before escapes are
 * added, because neither takes up columns. A dialog is split into rows, laid out in columns and
 * then framed to its widest line. The on/off flag is only kept here: the formatting functions
 * ignore it, and callers ask for it before choosing a form.
 */
#include "pretty.h"

#include <algorithm>
#include <cstdio>

#include "transcript.h"

namespace kerbo::hostsim {
namespace {

bool pretty = false;

// Clears every attribute, bold and dim as well as the colour, so a style that should go on after
// it has to be sent again.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kNarration = "\x1b[1;33m";
constexpr std::string_view kEcho = "\x1b[36m";
// Compared with all four bytes, alpha included: 0xFFFFFFAA is not this value and gets an explicit
// 255;255;255 escape.
constexpr abi::ucell kWhite = 0xFFFFFFFFu;
constexpr int kColourTagSize = 8;  // {RRGGBB}
constexpr int kMinBoxWidth = 24;
constexpr int kInputFieldWidth = 24;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The colour of a {RRGGBB} tag at `at`, or -1.
long ColourTagAt(std::string_view text, std::size_t at) {
    // The length test comes first, as it keeps at + 7 inside the text. A tag that ends exactly at
    // the end of the text still passes.
    if (at + kColourTagSize > text.size() || text[at] != '{' || text[at + 7] != '}') return -1;
    long colour = 0;
    for (std::size_t i = at + 1; i < at + 7; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return -1;
        // Six hex digits, highest first: {FF8000} gives 0xFF8000. The result is at most 0xFFFFFF,
        // so it never collides with the -1 for no tag.
        colour = colour * 16 + digit;
    }
    return colour;
}

std::string ColourEscape(long rgb) {
    char buffer[32];
    // Masking keeps each part within 0 to 255, so the longest escape has 19 characters and fits
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "\x1b[38;2;%ld;%ld;%ldm", (rgb >> 16) & 0xFF,
                  (rgb >> 8) & 0xFF, rgb & 0xFF);
    return buffer;
}

// The code point of the UTF-8 sequence at `*i`, which moves past it; a
// broken sequence counts as one character of one byte.
char32_t NextCodePoint(std::string_view text, std::size_t* i) {
    // Unsigned, so that the shifts below do not carry a sign bit into the comparisons.
    const auto lead = static_cast<unsigned char>(text[*i]);
    // The high bits of the lead byte give the length: 0xE4 >> 4 is 0xE, so three bytes. A stray
    // continuation byte such as 0x80 matches none and gives 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || *i + length > text.size()) {
        ++*i;
        return lead;
    }
    // The mask drops the length bits of the lead byte. For E4 B8 AD, 0x7F >> 3 is 0x0F and leaves
    // 4; the next two bytes make it 0x138 and then 0x4E2D.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[*i + k]);
        if ((next & 0xC0) != 0x80) {
            // Moves on by one byte only, so the byte that broke the sequence is read again as a
            // possible start of its own.
            ++*i;
            return lead;
        }
        point = (point << 6) | (next & 0x3F);
    }
    *i += length;
    return point;
}

int CodePointWidth(char32_t c) {
    if (c >= 0x0300 && c <= 0x036F) return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// Keeps empty parts: "a||b" split at '|' gives three, a separator at the end adds an empty last
// part, and an empty text gives one empty part.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator, end is npos and the count is huge; substr cuts it to the
        // rest of the text.
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

int VisibleWidth(std::string_view utf8) { return TerminalWidth(WithoutColourTags(utf8)); }

// A negative count gives no blanks instead of turning into an enormous size.
std::string Spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

std::string Rule(int n) {
    std::string rule;
    // The line character takes several bytes in UTF-8, so it is appended as a string; n counts
    // columns, not bytes.
    for (int i = 0; i < n; ++i) rule += "─";
    return rule;
}

const char* StyleName(int style) {
    switch (style) {
        case 0:
            return "message";
        case 1:
            return "input";
        case 2:
            return "list";
        case 3:
            return "password";
        case 4:
            return "tab list";
        case 5:
            return "tab list with headings";
        default:
            return "unknown style";
    }
}

bool IsList(int style) { return style == 2 || style == 4 || style == 5; }
bool IsTabList(int style) { return style == 4 || style == 5; }

constexpr int kTabStop = 8;

// Outside tab lists a tab moves on to the next tab stop, as on a terminal.
std::string ExpandTabs(std::string_view utf8) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = utf8.find('\t', start);
        out += utf8.substr(start, tab - start);
        if (tab == std::string_view::npos) return out;
        // Measured over all the output so far, so the text must be a single line. After "abc" the
        // column is 3 and five blanks follow; at column 8 a tab adds eight.
        const int column = TerminalWidth(WithoutColourTags(out));
        out += std::string(static_cast<std::size_t>(kTabStop - column % kTabStop), ' ');
        start = tab + 1;
    }
}

// One line of the box's body: its text (with colour tags) and its width.
struct BodyLine {
    std::string text;
    // A heading line is drawn bold with a rule beneath it, and gets no number.
    bool heading = false;
};

// The cells of each line laid out in columns two blanks apart.
std::vector<BodyLine> LayOut(const std::vector<std::vector<std::string>>& rows, bool headed,
                             bool numbered) {
    std::vector<int> widths;
    for (const auto& row : rows) {
        // Rows may have different numbers of cells; the widths grow to the longest row, and
        // shorter rows just end early.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], VisibleWidth(row[c]));
        }
    }
    const int items = static_cast<int>(rows.size()) - (headed ? 1 : 0);
    // Numbers start at 0, so the widest is items - 1: eleven items go up to 10 and need two
    // digits. Without items the width is that of "0".
    const int numberWidth =
        numbered ? static_cast<int>(std::to_string(std::max(items - 1, 0)).size()) : 0;
    std::vector<BodyLine> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        BodyLine line;
        line.heading = headed && r == 0;
        if (numbered) {
            // With a heading in row 0, row 1 is item 0, so the heading's place is subtracted.
            const std::string number = line.heading ? "" : std::to_string(r - (headed ? 1 : 0));
            line.text = Spaces(numberWidth - static_cast<int>(number.size())) + number + "  ";
        }
        const auto& row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            line.text += row[c];
            // Padding uses the visible width, so tags do not shift the columns. The last cell is
            // left unpadded, as the frame fills up the line later.
            if (c + 1 < row.size()) line.text += Spaces(widths[c] - VisibleWidth(row[c]) + 2);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// UTF-8 with its control bytes (but tabs) as \xHH: a scenario line may hold
// anything, and the terminal is sent no escape it did not come from us.
std::string ControlBytesShown(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole; an escape
        // byte comes out as the four characters \x1B.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

void SetPrettyTranscript(bool on) { pretty = on; }
bool PrettyTranscript() { return pretty; }

// Colour tags are counted as ordinary text here; tagged text has to go through WithoutColourTags
// first.
int TerminalWidth(std::string_view utf8) {
    int width = 0;
    std::size_t i = 0;
    while (i < utf8.size()) width += CodePointWidth(NextCodePoint(utf8, &i));
    return width;
}

std::string WithoutColourTags(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Only a complete tag is dropped. Something like {12345G} fails the digit test and stays
        // as text.
        if (ColourTagAt(utf8, i) >= 0) {
            i += kColourTagSize;
            continue;
        }
        out.push_back(utf8[i++]);
    }
    return out;
}

std::string ColourTagsToAnsi(std::string_view utf8, abi::ucell base) {
    std::string out;
    bool coloured = false;
    if (base != kWhite) {
        // The shift drops the alpha byte: 0xFF0000AA becomes the colour 0xFF0000.
        out += ColourEscape(static_cast<long>(base >> 8));
        coloured = true;
    }
    for (std::size_t i = 0; i < utf8.size();) {
        const long colour = ColourTagAt(utf8, i);
        if (colour >= 0) {
            out += ColourEscape(colour);
            coloured = true;
            i += kColourTagSize;
            continue;
        }
        out.push_back(utf8[i++]);
    }
    if (coloured) out += kReset;
    return out;
}

std::string PrettyChat(std::string_view to, abi::cell colour, std::string_view gbk) {
    return std::string(kDim) + "chat → " + std::string(to) + std::string(kReset) + " " +
           ColourTagsToAnsi(GbkAsLayout(gbk), static_cast<abi::ucell>(colour));
}

std::vector<std::string> PrettyDialog(const DialogShown& dialog) {
    std::vector<std::vector<std::string>> rows;
    const std::string info = GbkAsLayout(dialog.info);
    // SplitAt would turn an empty text into one empty row, which a list style would then number as
    // item 0.
    if (!info.empty()) {
        for (const std::string& line : SplitAt(info, '\n')) {
            rows.push_back(IsTabList(dialog.style) ? SplitAt(line, '\t')
                                                   : std::vector<std::string>{ExpandTabs(line)});
        }
    }
    // Only style 5 has a heading, and an empty dialog has no first row to make one of.
    const bool headed = dialog.style == 5 && !rows.empty();
    std::vector<BodyLine> body = LayOut(rows, headed, IsList(dialog.style));
    // The input field is added after LayOut, so it takes no part in the columns.
    if (dialog.style == 1 || dialog.style == 3) {
        body.push_back({});
        body.push_back({"▸ " + std::string(kInputFieldWidth, '_')});
    }
    if (body.empty()) body.push_back({});

    // The caption loses its tags because it is drawn in bold as a whole; its width can then be
    // taken from the very text that is printed.
    const std::string caption = WithoutColourTags(GbkAsLayout(dialog.caption));
    std::string buttons = "[ " + GbkAsLayout(dialog.button1) + " ]";
    if (!dialog.button2.empty()) buttons += "  [ " + GbkAsLayout(dialog.button2) + " ]";

    // Inner is the text width and across adds the blank on either side. With the caption "Menu"
    // and a minimal box, inner is 24, across is 26 and the top rule fills 26 - 1 - 4 = 21 columns,
    // which makes 28 in all, like the body lines.
    int inner = std::max(kMinBoxWidth, TerminalWidth(caption) + 2);
    inner = std::max(inner, VisibleWidth(buttons));
    for (const BodyLine& line : body) inner = std::max(inner, VisibleWidth(line.text));
    const int across = inner + 2;

    std::vector<std::string> out;
    out.push_back(std::string(kDim) + "dialog " + std::to_string(dialog.id) + " → " + dialog.to +
                  " (" + StyleName(dialog.style) + ")" + std::string(kReset));
    out.push_back("┌─" + std::string(kBold) + caption + std::string(kReset) +
                  Rule(across - 1 - TerminalWidth(caption)) + "┐");
    for (const BodyLine& line : body) {
        const std::string text = ColourTagsToAnsi(line.text);
        // The filling is worked out from the tagged line, since the escapes in the coloured text
        // would be counted as columns.
        out.push_back("│ " +
                      (line.heading ? std::string(kBold) + text + std::string(kReset) : text) +
                      Spaces(inner - VisibleWidth(line.text)) + " │");
        if (line.heading) out.push_back("├" + Rule(across) + "┤");
    }
    out.push_back("├" + Rule(across) + "┤");
    // The blanks go in front, so the buttons sit at the right edge.
    out.push_back("│ " + Spaces(inner - VisibleWidth(buttons)) + ColourTagsToAnsi(buttons) + " │");
    out.push_back("└" + Rule(across) + "┘");
    return out;
}

namespace {

// The game's text codes: ~r~ and the like set a colour, ~n~ breaks the line.
std::string GameTextCodesToAnsi(std::string_view gbk) {
    static constexpr struct {
        char code;
        long rgb;
    } kColours[] = {{'r', 0xB4191D}, {'g', 0x36682C}, {'b', 0x323C7F}, {'y', 0xE2C063},
                    {'p', 0xA837AC}, {'w', 0xFFFFFF}, {'l', 0x000000}};
    const std::string text = GbkAsLayout(gbk);
    std::string shown;
    bool coloured = false;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '~' && i + 2 < text.size() && text[i + 2] == '~') {
            const char code = text[i + 1];
            if (code == 'n') {
                // A line break is shown as a slash, which keeps the game text on one transcript
                // line.
                shown += " / ";
                i += 3;
                continue;
            }
            bool known = false;
            for (const auto& colour : kColours) {
                if (colour.code != code) continue;
                shown += ColourEscape(colour.rgb);
                coloured = known = true;
            }
            // With an unknown code only the first tilde is copied and reading goes on after it, so
            // its second tilde can still open a known code.
            if (known) {
                i += 3;
                continue;
            }
        }
        shown.push_back(text[i++]);
    }
    if (coloured) shown += kReset;
    return shown;
}

}  // namespace

std::string PrettyGameText(std::string_view to, std::string_view gbk, int ms) {
    return std::string(kDim) + "game text → " + std::string(to) + " (" + std::to_string(ms) +
           " ms)" + std::string(kReset) + " " + std::string(kBold) + GameTextCodesToAnsi(gbk) +
           std::string(kReset);
}

std::string PrettyScreenText(int id, std::string_view to, std::string_view gbk) {
    return std::string(kDim) + "screen text " + std::to_string(id) + " → " + std::string(to) +
           std::string(kReset) + " " + std::string(kBold) + GameTextCodesToAnsi(gbk) +
           std::string(kReset);
}

std::string PrettyDim(std::string_view line) {
    return std::string(kDim) + std::string(line) + std::string(kReset);
}

std::string PrettyLog(std::string_view gbk) {
    return std::string(kDim) + GbkAsLayout(gbk) + std::string(kReset);
}

std::string PrettyScenarioLine(std::string_view raw) {
    const std::size_t first = raw.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    // Control bytes are replaced before the colours are added; the other way round, the escapes
    // added below would be spelled out too.
    std::string text = ControlBytesShown(raw.substr(first));
    if (text[0] == '#') {
        // Removes the '#' and at most one blank after it, so deeper indentation of a comment
        // survives.
        text.erase(0, text.size() > 1 && text[1] == ' ' ? 2 : 1);
        return std::string(kNarration) + text + std::string(kReset);
    }
    return std::string(kEcho) + "› " + text + std::string(kReset);
}

}  // namespace kerbo::hostsim
