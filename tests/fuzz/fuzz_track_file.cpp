// ReadTrackFile on any bytes, with 0 to 5 track levels in the settings:
// nothing crashes, and a track it accepts is written and read back whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "data/ini_lists.h"
#include "data/track_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kerbo::fuzz::FuzzServer::Get();
    FuzzedDataProvider input(data, size);
    kerbo::fuzz::UseSettings(input.ConsumeIntegralInRange<int>(0, 5));
    const std::string path = kerbo::data::TrackFilePath("Fuzz");
    kerbo::fuzz::WriteFile(path, input.ConsumeRemainingBytesAsString());

    kerbo::data::Track track;
    if (!kerbo::data::ReadTrackFile(path, track)) return 0;
    if (!kerbo::data::WriteTrackFile(track)) std::abort();
    kerbo::data::Track again;
    if (!kerbo::data::ReadTrackFile(path, again)) std::abort();
    if (again.checkpoints.size() != track.checkpoints.size() ||
        again.objects.size() != track.objects.size() || again.Description != track.Description ||
        again.PlayCount != track.PlayCount) {
        std::abort();
    }
    // A second save over the file it wrote changes the kept document only:
    // it must read back as the changed track.
    again.PlayCount += 1;
    again.topList[0].name = "Fuzz";
    again.topList[0].time = 1.5f;
    if (!again.checkpoints.empty()) again.checkpoints[0].x += 1.0f;
    if (!kerbo::data::WriteTrackFile(again)) std::abort();
    kerbo::data::Track third;
    if (!kerbo::data::ReadTrackFile(path, third)) std::abort();
    if (third.PlayCount != again.PlayCount || third.topList[0].name != "Fuzz" ||
        third.checkpoints.size() != again.checkpoints.size() ||
        (!third.checkpoints.empty() && kerbo::data::FormatFixed(third.checkpoints[0].x, 6) !=
                                           kerbo::data::FormatFixed(again.checkpoints[0].x, 6))) {
        std::abort();
    }
    return 0;
}
