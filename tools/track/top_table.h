// The top ten of a track as a text table for the terminal (UTF-8).
#pragma once

#include <string>

#include "data/track.h"

namespace kerbo::track {

std::string TopTenTable(const data::Track& track);

// Columns on a terminal: East Asian wide characters take two.
std::size_t DisplayWidth(const std::string& utf8);

}  // namespace kerbo::track
