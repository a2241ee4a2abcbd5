/*
 * Waits on a socket and a wake signal together, using Win32 events. WaitForSocket first asks
 * select whether the socket is ready now, and only if not ties it to a temporary event and blocks
 * on that event and the signal's. A WakeSignal stays raised until Take resets it, so a wait
 * reports it without using it up.
 */
#include "store/database/socket_wait.h"

#include <winsock2.h>
// winsock2.h first: windows.h would bring the old winsock.
#include <windows.h>

namespace kerbo::store {
namespace {

HANDLE EventOf(const WakeSignal& wake) { return reinterpret_cast<HANDLE>(wake.Native()); }

// FD_WRITE is told only after a send would have blocked: a socket that can
// take bytes (or has some) now is ready without waiting.
bool ReadyNow(SOCKET socket, WaitFor what) {
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (what != WaitFor::kWrite) FD_SET(socket, &readable);
    if (what != WaitFor::kRead) FD_SET(socket, &writable);
    timeval none{0, 0};
    // Not 0 covers SOCKET_ERROR too, so a failed select ends the wait instead of blocking.
    return select(0, &readable, &writable, nullptr, &none) != 0;
}

}  // namespace

std::int64_t SteadyMilliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }

// Manual reset (TRUE): a wait that sees the event leaves it set, and several raises before a Take
// count as one.
WakeSignal::WakeSignal()
    : native_(reinterpret_cast<std::intptr_t>(CreateEventA(nullptr, TRUE, FALSE, nullptr))) {}

WakeSignal::~WakeSignal() {
    if (native_ != 0) CloseHandle(EventOf(*this));
}

void WakeSignal::Raise() { SetEvent(EventOf(*this)); }

bool WakeSignal::Take() {
    if (WaitForSingleObject(EventOf(*this), 0) != WAIT_OBJECT_0) return false;
    ResetEvent(EventOf(*this));
    return true;
}

WaitOutcome WaitForSocket(int socket, WaitFor what, const WakeSignal* wake, int milliseconds) {
    const DWORD timeout = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    HANDLE handles[2] = {};
    DWORD count = 0;
    HANDLE socketEvent = nullptr;
    const SOCKET s = static_cast<SOCKET>(socket);
    if (socket >= 0) {
        if (ReadyNow(s, what)) return {true, false};
        socketEvent = WSACreateEvent();
        const long events = FD_CLOSE | (what == WaitFor::kWrite ? 0 : FD_READ) |
                            (what == WaitFor::kRead ? 0 : FD_WRITE | FD_CONNECT);
        WSAEventSelect(s, socketEvent, events);
        handles[count++] = socketEvent;
    }
    // 1 after a socket, 0 without one; equal to count when there is no signal, which the last test
    // relies on.
    const DWORD wakeAt = count;
    if (wake != nullptr && wake->Native() != 0) handles[count++] = EventOf(*wake);
    WaitOutcome outcome;
    if (count == 0) {
        Sleep(timeout);
        return outcome;
    }
    const DWORD answer = WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (socketEvent != nullptr) {
        outcome.socketReady = answer == WAIT_OBJECT_0 + 0;
        // The socket goes back to how libpq set it up (non-blocking).
        WSAEventSelect(s, nullptr, 0);
        WSACloseEvent(socketEvent);
    }
    // With both events set, WaitForMultipleObjects names only the lower index, the socket's, so
    // the signal is asked again on its own.
    outcome.woken = wakeAt < count && (answer == WAIT_OBJECT_0 + wakeAt ||
                                       WaitForSingleObject(handles[wakeAt], 0) == WAIT_OBJECT_0);
    return outcome;
}

}  // namespace kerbo::store
