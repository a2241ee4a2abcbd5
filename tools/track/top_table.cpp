/*
 * Lays out a track's top ten as aligned columns of UTF-8 text. All cells are first collected as
 * strings, then measured, then padded, because a column's width is known only once its widest cell
 * is. Widths are counted in terminal columns and not bytes, by decoding each cell into code
 * points.
 */
#include "top_table.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console_capture.h"
#include "levels.h"

namespace kerbo::track {
namespace {

using Row = std::vector<std::string>;

// The code point of the UTF-8 sequence at `i`, advancing `i`.
std::uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For E4 B8
    // AD, `extra` is 2 and the mask 0x0F, giving 4, then 0x138, then 0x4E2D, which IsWide counts
    // as two columns.
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    ++i;
    // The bounds check ends a sequence cut off by the end of the string.
    while (extra-- > 0 && i < s.size())
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

bool IsWide(std::uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// A name is one line of the table.
std::string Shown(const std::string& gbk) {
    std::string text = TerminalText(gbk);
    // A line break inside a name would split its row.
    for (char& c : text) {
        if (c == '\n') c = '?';
    }
    return text;
}

std::string LevelCell(int level) {
    // A negative level gets its name without a number.
    return Shown(LevelName(level)) + (level >= 0 ? " (" + std::to_string(level) + ")" : "");
}

}  // namespace

std::size_t DisplayWidth(const std::string& utf8) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < utf8.size()) width += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
    return width;
}

std::string TopTenTable(const data::Track& track) {
    std::vector<Row> rows = {
        {"Place", "Player", "Time (s)", "Vehicle", "Health", "Set at level", "Worth level"}};
    for (int place = 0; place < data::kTopListSize; ++place) {
        const data::TopEntry& e = track.topList[static_cast<std::size_t>(place)];
        // The negated test also skips a NaN time.
        if (!(e.time < data::kEmptyTopTime)) continue;
        rows.push_back({std::to_string(place + 1), Shown(e.name), TimeText(e.time),
                        std::to_string(e.vehicleModel), TimeText(e.vehicleHealth),
                        LevelCell(e.level), LevelCell(LevelWorth(track, e.time))});
    }
    std::string text = Shown(track.name) + ": top ten (designer " + Shown(track.Designer) +
                       ", played " + std::to_string(track.PlayCount) + " times)\n";
    // Only the heading row is present, so no place holds a time.
    if (rows.size() == 1) return text + "No times yet.\n";

    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Numbers right-aligned, texts left-aligned.
            const bool number = c == 0 || c == 2 || c == 3 || c == 4;
            // Cannot wrap below zero, since `widths[c]` is the maximum over these same rows.
            const std::string pad(widths[c] - DisplayWidth(row[c]), ' ');
            if (c > 0) line += "  ";
            line += number ? pad + row[c] : row[c] + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + '\n';
    }
    return text;
}

}  // namespace kerbo::track
