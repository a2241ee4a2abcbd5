// Waiting for a database socket and for the database thread's own wake-up
// at once, with a deadline: the one place the thread sleeps. A platform
// seam (eventfd and poll here, events on Windows).
#pragma once

#include <cstdint>
#include <functional>

namespace kerbo::store {

// Milliseconds of a clock that never goes back, for deadlines.
std::int64_t SteadyMilliseconds();

// A wake-up any thread may raise; it stays raised until the waiter takes it.
class WakeSignal {
public:
    WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    ~WakeSignal();

    void Raise();
    // True when it was raised since the last Take.
    bool Take();
    std::intptr_t Native() const { return native_; }

private:
    std::intptr_t native_ = -1;
};

enum class WaitFor { kRead, kWrite, kReadOrWrite };

struct WaitOutcome {
    bool socketReady = false;
    bool woken = false;  // the wake-up was raised (and is still, for Take)
};

// Waits until `socket` is ready for `what`, `wake` is raised (null: no
// wake-up) or `milliseconds` pass (negative: no limit). A negative `socket`
// waits for the wake-up or the time only.
WaitOutcome WaitForSocket(int socket, WaitFor what, const WakeSignal* wake, int milliseconds);

// What a thread that waits for the database does meanwhile: on each raise
// of `wake`, `woken` runs (it may bring `deadline` forward, as a stop does).
struct Waiter {
    WakeSignal* wake = nullptr;
    std::function<void()> woken;
    // SteadyMilliseconds by which the work in hand is given up; 0: none
    // beyond each statement's own.
    std::int64_t deadline = 0;
};

}  // namespace kerbo::store
