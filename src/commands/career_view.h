// A player's career ("/r view [id]"): description, ratings and levels,
// counters, and the finishes per track level.
#pragma once

#include <string>

namespace kerbo::commands {

// The career of `subjectid` as `viewerid` sees it: only the own career
// carries the hint that its description lines can be edited.
std::string BuildCareerText(int viewerid, int subjectid);

// CareerViewOwn for the own career, CareerViewOther for another player's.
void ShowCareerDialog(int viewerid, int subjectid);

}  // namespace kerbo::commands
