#include "data/career.h"

#include <algorithm>

namespace kerbo::data {
namespace {

void PutCounters(std::vector<std::int32_t>& into, const std::vector<std::int32_t>& from) {
    into.resize(std::max(into.size(), from.size()), 0);
    for (std::size_t i = 0; i < into.size(); ++i) into[i] = i < from.size() ? from[i] : 0;
}

}  // namespace

void PutCareer(Career& into, const Career& from) {
    into.Description = from.Description;
    into.TotalScore = from.TotalScore;
    into.RankedScore = from.RankedScore;
    into.PlayCount = from.PlayCount;
    into.FinishedCount = from.FinishedCount;
    into.TopRanks = from.TopRanks;
    PutCounters(into.TrackTotalRanks, from.TrackTotalRanks);
    PutCounters(into.TrackRankedRanks, from.TrackRankedRanks);
    into.EventInfo = from.EventInfo;
}

}  // namespace kerbo::data
