// LoadSettings on any bytes: nothing crashes, and settings it accepts back
// every list a level count sizes.
#include <cstdlib>
#include <string>

#include "data/paths.h"
#include "data/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerbo::data;
    kerbo::fuzz::FuzzServer::Get();
    kerbo::fuzz::WriteFile(kSettingsPath, std::string(reinterpret_cast<const char*>(data), size));
    ResetSettings();
    if (!LoadSettings()) return 0;
    if (settings.trackLevelCount == 0) std::abort();
    if (settings.trackLevelNames.size() < static_cast<std::uint32_t>(settings.trackLevelCount)) {
        std::abort();
    }
    if (TrackLevelListSize() > settings.trackLevelNames.size()) std::abort();
    return 0;
}
