// The transcript on standard output and the text forms it uses: quoted
// fields, GBK <-> UTF-8, floats with three decimals.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/amx.h"

namespace kerbo::hostsim {

// Writes one transcript line (without its line feed).
void Emit(std::string line);
// Lines emitted between these two are held back and handed to the caller,
// so that a trace line can precede what the traced native printed.
void BeginCapture();
std::vector<std::string> EndCapture();
void FlushTranscript();
// Unit tests take the lines instead of standard output (nullptr: back to it).
void SetTranscriptSink(std::function<void(std::string)> lines);

// GBK bytes shown as UTF-8 inside double quotes. Backslash, double quote, line
// feed, carriage return and tab are escaped as \\ \" \n \r \t; other control
// bytes and bytes that are not GBK are shown as \xHH.
std::string QuoteGbk(std::string_view gbk);
// The same escaping without the surrounding quotes.
std::string EscapeGbk(std::string_view gbk);

// GBK bytes as UTF-8 for the terminal: line feeds, tabs, backslashes and
// double quotes as they are, other control bytes and bytes that are not GBK
// as \xHH (so no text can send the terminal an escape).
std::string GbkAsLayout(std::string_view gbk);

// Scenario text (UTF-8, with \xHH for a raw byte) to GBK bytes. False when a
// character has no GBK form or the UTF-8 is broken.
bool ScenarioTextToGbk(std::string_view text, std::string* gbk);

// A float with three decimals ("-0.000" shows as "0.000").
std::string FormatFloat(double value);
// A cell as 0xRRGGBBAA (upper-case, eight digits).
std::string FormatHex(abi::cell value);

}  // namespace kerbo::hostsim
