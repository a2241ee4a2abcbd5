#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "fault/posix_directory_names.h"
#include "fault/safe_format.h"
#include "fault/thread_list.h"

namespace kerbo::fault {
namespace {

// A thread on (or queued for) a processor shows no pointers: the kernel
// gives them only for a sleeping task. A few milliseconds later most have
// blocked (a save reaching its write or its sync); one busy beyond this
// keeps an empty stack.
constexpr int kSettleMilliseconds = 100;

bool ParseDecimal(const char* text, long* value) {
    if (*text == '\0') return false;
    long result = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        result = result * 10 + (*text - '0');
    }
    *value = result;
    return true;
}

std::uintptr_t ParseHex(const char* text, const char* end) {
    if (end - text > 2 && text[0] == '0' && text[1] == 'x') text += 2;
    std::uintptr_t value = 0;
    for (; text < end; ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
    }
    return value;
}

// "NR ARG1 .. ARG6 SP PC" (or "-1 SP PC" outside a system call, or
// "running"): the last two fields.
void ReadPointers(ThreadState* thread) {
    char path[64];
    SafeFormat(path, sizeof path, "/proc/self/task/%ld/syscall", thread->id);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char text[256];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return;
    const char* starts[16];
    const char* ends[16];
    int fields = 0;
    for (ssize_t i = 0; i < n && fields < 16;) {
        while (i < n && (text[i] == ' ' || text[i] == '\n')) ++i;
        if (i == n) break;
        starts[fields] = text + i;
        while (i < n && text[i] != ' ' && text[i] != '\n') ++i;
        ends[fields++] = text + i;
    }
    if (fields < 3 || starts[0][0] == 'r') return;
    thread->sp = ParseHex(starts[fields - 2], ends[fields - 2]);
    thread->ip = ParseHex(starts[fields - 1], ends[fields - 1]);
    thread->stopped = thread->sp != 0;
}

bool AllStopped(const ThreadState* threads, int count) {
    for (int i = 0; i < count; ++i)
        if (!threads[i].stopped) return false;
    return true;
}

// Reads the running threads again, a millisecond apart, until each has
// stopped or the time is up.
void WaitForRunningThreads(ThreadState* threads, int count) {
    for (int waited = 0; waited < kSettleMilliseconds && !AllStopped(threads, count); ++waited) {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
        for (int i = 0; i < count; ++i)
            if (!threads[i].stopped) ReadPointers(&threads[i]);
    }
}

}  // namespace

int ListOtherThreads(long except, ThreadState* out, int max) {
    int count = 0;
    ForEachDirectoryName("/proc/self/task", [&](int, const char* name, unsigned char) {
        long id = 0;
        if (!ParseDecimal(name, &id) || id == except || count == max) return;
        ThreadState& thread = out[count++];
        thread = ThreadState{id, false, 0, 0};
        ReadPointers(&thread);
    });
    WaitForRunningThreads(out, count);
    return count;
}

}  // namespace kerbo::fault
