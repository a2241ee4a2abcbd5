// ReadTrackFile on any bytes, with 0 to 5 track levels in the settings:
// nothing crashes, and a track it accepts is written and read back whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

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
    return 0;
}
