/*
 * Passes real time for the scenario, in one sleep when nothing needs stepping and otherwise in
 * short steps. Within a step the order is fixed: bots, plugin tick, kicked players, transcript, so
 * output and kicks from a tick are dealt with in that same step.
 */
#include "realtime_pump.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "bots.h"
#include "interface_script.h"
#include "plugin_loader.h"
#include "transcript.h"

namespace kerbo::hostsim {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kTickInterval = std::chrono::milliseconds(5);

bool Pumping() { return PluginWantsTicks() || BotsDriving(); }

}  // namespace

void Wait(int ms) {
    const auto start = SteadyClock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    if (!Pumping()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    auto next = start + kTickInterval;
    auto lastStep = start;
    for (;;) {
        const auto tick = std::min(next, deadline);
        std::this_thread::sleep_until(tick);
        // Bots drive by the real time gone since the step before, so a late
        // wake-up does not slow them down.
        const auto now = SteadyClock::now();
        StepBots(std::chrono::duration<double>(now - lastStep).count());
        lastStep = now;
        if (PluginWantsTicks()) TickPlugin();
        DisconnectKicked();
        FlushTranscript();
        if (tick >= deadline) break;
        // A step may have ended the need for more; the rest is then one sleep.
        if (!Pumping()) {
            std::this_thread::sleep_until(deadline);
            break;
        }
        // Counted from the schedule, not from the wake-up, so delays do not add up.
        next += kTickInterval;
    }
}

}  // namespace kerbo::hostsim
