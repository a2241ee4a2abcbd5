/*
 * Signals between processes through the mere existence of a file, polled against a steady-clock
 * deadline; failures go to Fail.
 */
#include "file_signals.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "realtime_pump.h"
#include "scenario_words.h"

namespace kerbo::hostsim {
namespace {

constexpr int kStepMs = 5;

// The error_code overload reports trouble instead of throwing, so a path that cannot be queried
// counts as absent.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

void TouchFile(const std::string& path) {
    // Opening an existing file here would empty it.
    if (Exists(path)) return;
    std::ofstream file(path, std::ios::binary);
    if (!file) Fail("touch: cannot create " + path);
}

void WaitForFile(const std::string& path, int maxMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail("wait-file: " + path + " did not appear within " + std::to_string(maxMs) + " ms");
        }
        Wait(kStepMs);
    }
}

void RemoveFile(const std::string& path) {
    std::error_code error;
    // A missing file gives false without an error, so the result is tested.
    if (!std::filesystem::remove(path, error)) Fail("remove: cannot remove " + path);
}

}  // namespace kerbo::hostsim
