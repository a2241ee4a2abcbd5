#include "realtime_pump.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "interface_script.h"
#include "plugin_loader.h"
#include "transcript.h"

namespace kerbo::hostsim {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(5);

}  // namespace

void Wait(int ms) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    if (!PluginWantsTicks()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    auto next = start + kTickInterval;
    for (;;) {
        const auto tick = std::min(next, deadline);
        std::this_thread::sleep_until(tick);
        TickPlugin();
        DisconnectKicked();
        FlushTranscript();
        if (tick >= deadline || !PluginWantsTicks()) break;
        next += kTickInterval;
    }
}

}  // namespace kerbo::hostsim
