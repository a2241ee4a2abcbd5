#include "race_timing.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "transcript.h"
#include "world.h"

namespace kerbo::hostsim {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

constexpr int kStartSignalSound = 1057;

// "{00EEEE} [赛车] NAME 完成了比赛 TRACK, 用时: 12.345s, ...", as the
// transcript shows it.
constexpr std::string_view kFinishPrefix = "{00EEEE} [赛车] ";
constexpr std::string_view kFinishAfterName = " 完成了比赛 ";
constexpr std::string_view kTimeLabel = "用时: ";

// Every message to all, GBK, in order; `check racetime` reads them.
std::vector<std::string> messagesToAll;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

// The decimal number at `at` when "s" follows it.
bool ReadSeconds(std::string_view text, std::size_t at, double* seconds) {
    std::size_t end = SkipDigits(text, at);
    if (end == at) return false;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = end + 1;
        end = SkipDigits(text, fraction);
        if (end == fraction) return false;
    }
    if (end >= text.size() || text[end] != 's') return false;
    *seconds = std::strtod(std::string(text.substr(at, end - at)).c_str(), nullptr);
    return true;
}

// The time of a finish announcement, in transcript form, of the player with
// this name (in transcript form).
std::optional<double> AnnouncedSeconds(std::string_view gbk, const std::string& name) {
    const std::string text = EscapeGbk(gbk);
    const std::string_view view(text);
    if (!view.starts_with(kFinishPrefix)) return std::nullopt;
    const std::size_t nameEnd = view.find(kFinishAfterName, kFinishPrefix.size());
    if (nameEnd == std::string_view::npos || nameEnd == kFinishPrefix.size()) return std::nullopt;
    if (view.substr(kFinishPrefix.size(), nameEnd - kFinishPrefix.size()) != name) {
        return std::nullopt;
    }
    const std::size_t label = view.find(kTimeLabel, nameEnd + kFinishAfterName.size());
    if (label == std::string_view::npos) return std::nullopt;
    double seconds = 0;
    if (!ReadSeconds(view, label + kTimeLabel.size(), &seconds)) return std::nullopt;
    return seconds;
}

// The last announced time of the player with this name.
std::optional<double> LastAnnouncedSeconds(const std::string& name) {
    for (auto it = messagesToAll.rbegin(); it != messagesToAll.rend(); ++it) {
        if (const std::optional<double> seconds = AnnouncedSeconds(*it, name)) return seconds;
    }
    return std::nullopt;
}

}  // namespace

void NoteSound(int player, int sound) {
    Player* p = ConnectedPlayer(player);
    if (p == nullptr || sound != kStartSignalSound) return;
    p->startSignalAt = Now();
    // A new race: checkpoints of an earlier one do not count.
    p->checkpointCallAt.reset();
}

void NoteCheckpointCallback(int player) {
    Player* p = ConnectedPlayer(player);
    if (p == nullptr || !p->startSignalAt) return;
    p->checkpointCallAt = Now();
}

void NoteMessageToAll(std::string_view gbk) { messagesToAll.emplace_back(gbk); }

void ResetRaceTiming() { messagesToAll.clear(); }

std::string CheckRaceTime(int player, int maxMs) {
    const Player& p = PlayerSlot(player);
    const std::string label = "check racetime " + std::to_string(player);
    const std::optional<double> announced = LastAnnouncedSeconds(EscapeGbk(p.name));
    if (!announced || !p.startSignalAt || !p.checkpointCallAt) return label + " missing";
    const double plugin = *announced;
    const double host = static_cast<double>(*p.checkpointCallAt - *p.startSignalAt) / 1e9;
    if (std::abs(plugin - host) * 1000.0 <= maxMs) return label + " ok";
    return label + " off: plugin " + FormatFloat(plugin) + "s host " + FormatFloat(host) + "s";
}

}  // namespace kerbo::hostsim
