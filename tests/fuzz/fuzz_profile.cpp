// LoadProfile on any bytes, with 0 to 5 track levels in the settings:
// nothing crashes, and what it read is saved and read back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "data/player_slot.h"
#include "data/profile_file.h"
#include "fuzz_support.h"
#include "store/store.h"

namespace {

// Names the line of a failed check before the fuzzer reports the abort.
void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) CheckAt((condition), __LINE__)

// The active store's calls for a player of a known name.
bool LoadProfileNamed(int playerid, std::string_view name) {
    return kerbo::store::ActiveStore().LoadProfile(playerid, name);
}
bool SaveProfileNamed(int playerid, std::string_view name) {
    return kerbo::store::SaveProfile(
        playerid, name, kerbo::data::PlayerSlotTable[static_cast<std::size_t>(playerid)]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerbo::data;
    kerbo::fuzz::FuzzServer::Get();
    FuzzedDataProvider input(data, size);
    kerbo::fuzz::UseSettings(input.ConsumeIntegralInRange<int>(0, 5));
    kerbo::fuzz::WriteFile(ProfilePath("Alice"), input.ConsumeRemainingBytesAsString());

    ResetPlayerSlot(0);
    Check(LoadProfileNamed(0, "Alice"));  // the file is there
    const PlayerSlot first = PlayerSlotTable[0];
    Check(SaveProfileNamed(0, "Alice"));
    ResetPlayerSlot(0);
    Check(LoadProfileNamed(0, "Alice"));
    const PlayerSlot& second = PlayerSlotTable[0];
    Check(second.Description == first.Description);
    Check(second.TotalScore == first.TotalScore && second.RankedScore == first.RankedScore);
    Check(second.PlayCount == first.PlayCount && second.FinishedCount == first.FinishedCount);
    Check(second.TopRanks == first.TopRanks);
    Check(second.TrackTotalRanks == first.TrackTotalRanks);
    Check(second.TrackRankedRanks == first.TrackRankedRanks);
    Check(second.EventInfo.size() == first.EventInfo.size());
    return 0;
}
