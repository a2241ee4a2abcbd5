/*
 * Keeps each timer in two maps that must change together: one ordered by due time and id, the
 * other from id to due time, which lets Delete rebuild the first map's key.
 */
#include "platform/timer_queue.h"

#include "platform/clock.h"

namespace kerbo::platform {

TimerId TimerQueue::Create(std::int64_t delayMs, Callback callback) {
    const TimerId id = nextId_++;
    // A negative delay counts as zero, so the timer is due at once.
    const std::int64_t due = NowMilliseconds() + (delayMs > 0 ? delayMs : 0);
    timers_.emplace(std::make_pair(due, id), std::move(callback));
    dueById_.emplace(id, due);
    return id;
}

bool TimerQueue::Delete(TimerId id) {
    const auto found = dueById_.find(id);
    if (found == dueById_.end()) return false;
    timers_.erase({found->second, id});
    dueById_.erase(found);
    return true;
}

void TimerQueue::Pump() {
    const std::int64_t now = NowMilliseconds();
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        // Taken out of both maps before it runs, so Delete on its own id returns false.
        auto node = timers_.extract(timers_.begin());
        dueById_.erase(node.key().second);
        // The callback is moved out first, so it may delete or arm timers.
        Callback callback = std::move(node.mapped());
        callback();
    }
}

std::int64_t TimerQueue::NextDueMilliseconds() const {
    return timers_.empty() ? -1 : timers_.begin()->first.first;
}

}  // namespace kerbo::platform
