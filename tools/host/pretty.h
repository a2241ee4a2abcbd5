// The terminal forms of `--pretty`: {RRGGBB} colour tags as 24-bit colour
// escapes, dialogs as framed boxes with numbered list lines, console lines
// dimmed, and the scenario's own lines as narration. Only for a terminal:
// anywhere else the transcript stays the plain contract.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "abi/amx.h"

namespace kerbo::hostsim {

void SetPrettyTranscript(bool on);
bool PrettyTranscript();

// Columns a terminal gives UTF-8 text: wide (CJK) characters take two,
// combining marks none, the rest one.
int TerminalWidth(std::string_view utf8);
// The text without its {RRGGBB} tags.
std::string WithoutColourTags(std::string_view utf8);
// Each {RRGGBB} tag becomes the escape for that colour; the text starts in
// `base` (0xRRGGBBAA; white leaves the terminal's own colour) and the colour
// ends with it.
std::string ColourTagsToAnsi(std::string_view utf8, abi::ucell base = 0xFFFFFFFFu);

// A message (GBK) sent to `to` ("all", or a player's name and id).
std::string PrettyChat(std::string_view to, abi::cell colour, std::string_view gbk);

struct DialogShown {
    std::string to;  // the player's name and id
    int id = 0;
    int style = 0;
    std::string caption, info, button1, button2;  // GBK
};
// The lines of the box, a heading line first. List styles number their lines
// with the LISTITEM a response for that line sends (from 0; a tab list's
// heading line has none); tab-separated columns line up.
std::vector<std::string> PrettyDialog(const DialogShown& dialog);

// A game text (GBK) shown to `to` for `ms` milliseconds, its ~r~-style
// colour codes in colour.
std::string PrettyGameText(std::string_view to, std::string_view gbk, int ms);
// Text draw `id` (GBK text) as shown to `to` (names and ids).
std::string PrettyScreenText(int id, std::string_view to, std::string_view gbk);
// A transcript line that matters less to a person (results, checks), dimmed.
std::string PrettyDim(std::string_view line);

// A console line (GBK) with its line breaks, dimmed.
std::string PrettyLog(std::string_view gbk);
// A scenario line: a comment as narration, a command as its echo; a blank
// line stays blank.
std::string PrettyScenarioLine(std::string_view raw);

}  // namespace kerbo::hostsim
