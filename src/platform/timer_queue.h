// One-shot timers, standing in for a Windows timer queue. Nothing runs on
// another thread: Pump() runs the timers that have fallen due, on the
// caller's thread (the server's, from ProcessTick).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace kerbo::platform {

using TimerId = std::uint64_t;
inline constexpr TimerId kNoTimer = 0;

class TimerQueue {
public:
    using Callback = std::function<void()>;

    // Arms a one-shot timer due `delayMs` after now. Ids are never reused.
    TimerId Create(std::int64_t delayMs, Callback callback);
    // Disarms a timer; false when it already ran or was deleted. Safe from
    // inside any timer callback, its own included.
    bool Delete(TimerId id);
    // Runs every timer due at the clock's current time, in due order (equal
    // due times in arming order), including timers armed meanwhile that are
    // already due.
    void Pump();
    // Due time of the earliest armed timer, or -1 when none is armed.
    std::int64_t NextDueMilliseconds() const;
    std::size_t Armed() const { return timers_.size(); }
    // Disarms every timer (as deleting the queue would).
    void Clear() {
        timers_.clear();
        dueById_.clear();
    }

private:
    // Keyed by (due time, arming sequence) so that iteration is firing order.
    std::map<std::pair<std::int64_t, TimerId>, Callback> timers_;
    std::map<TimerId, std::int64_t> dueById_;
    TimerId nextId_ = 1;
};

}  // namespace kerbo::platform
