// The one-pass track reader against the INI reader on the same bytes, with 0
// to 5 track levels in the settings: the same verdict, the same console
// lines and, for an accepted file, the same track field by field; any
// difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/track_difference.h"
#include "data/track_file.h"
#include "data/track_scan.h"
#include "fuzz_support.h"
#include "host/log.h"

namespace {

std::vector<std::string> lines;

void KeepLine(const char* format, ...) {
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    lines.emplace_back(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kerbo::fuzz::FuzzServer::Get();
    FuzzedDataProvider input(data, size);
    kerbo::fuzz::UseSettings(input.ConsumeIntegralInRange<int>(0, 5));
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::string path = kerbo::data::TrackFilePath("Fuzz");

    kerbo::host::SetHostLog(KeepLine);
    lines.clear();
    kerbo::data::Track reference;
    const bool referenceAccepted = kerbo::data::ReadTrackText(text, path, reference);
    const std::vector<std::string> referenceLines = lines;
    lines.clear();
    kerbo::data::Track scanned;
    const bool scanAccepted = kerbo::data::ScanTrackText(text, path, scanned);
    kerbo::host::SetHostLog(nullptr);

    if (scanAccepted != referenceAccepted || lines != referenceLines) std::abort();
    if (referenceAccepted && !kerbo::test_support::TrackDifference(scanned, reference).empty()) {
        std::abort();
    }
    return 0;
}
