/*
 * Lets a thread sleep on a database socket and a wake-up together, using poll and an eventfd. A
 * raise from another thread makes the eventfd readable, which ends the poll; the waiter must then
 * take the signal, or the next wait returns at once.
 */
#include "store/database/socket_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace kerbo::store {

std::int64_t SteadyMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250999999 ns give 5250; the fraction is cut off.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

WakeSignal::WakeSignal() : native_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
    if (native_ >= 0) close(static_cast<int>(native_));
}

void WakeSignal::Raise() {
    const std::uint64_t one = 1;
    // A full counter is raised already.
    (void)!write(static_cast<int>(native_), &one, sizeof one);
}

bool WakeSignal::Take() {
    std::uint64_t count = 0;
    // Reading resets the counter, so several raises are taken as one. With none pending, the
    // non-blocking read fails at once and gives false.
    return read(static_cast<int>(native_), &count, sizeof count) == sizeof count;
}

WaitOutcome WaitForSocket(int socket, WaitFor what, const WakeSignal* wake, int milliseconds) {
    pollfd fds[2] = {};
    nfds_t count = 0;
    int socketAt = -1;
    int wakeAt = -1;
    if (socket >= 0) {
        socketAt = static_cast<int>(count);
        const short events = what == WaitFor::kRead    ? POLLIN
                             : what == WaitFor::kWrite ? POLLOUT
                                                       : POLLIN | POLLOUT;
        fds[count++] = {socket, events, 0};
    }
    if (wake != nullptr && wake->Native() >= 0) {
        wakeAt = static_cast<int>(count);
        fds[count++] = {static_cast<int>(wake->Native()), POLLIN, 0};
    }
    // A timeout, an interrupting signal and a poll error all return both flags false, so this
    // alone does not prove that the time has passed.
    if (poll(fds, count, milliseconds < 0 ? -1 : milliseconds) <= 0) return {};
    WaitOutcome outcome;
    // An error or a hang-up is ready too: the next libpq call reports it.
    outcome.socketReady = socketAt >= 0 && fds[socketAt].revents != 0;
    outcome.woken = wakeAt >= 0 && fds[wakeAt].revents != 0;
    return outcome;
}

}  // namespace kerbo::store
