// Where a fault's minidump goes on Windows: "Dump\crash.YYYYMDHMS.dmp" next
// to the server's executable, with the same counter rule as on Linux.
#include "crash/dump_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/minidump_writer.h"
#include "platform/module_lookup.h"
#include "platform/safe_format.h"

namespace kerbo::crash {
namespace {

constexpr int kMaxCounter = 1000;
// While this is not empty, it replaces the directory next to the executable.
char testDirectory[platform::kModulePathSize];

}  // namespace

void DumpDirectoryFor(const char* executablePath, char* out, std::size_t size) {
    const char* name = platform::FileNameOf(executablePath);
    const auto directoryLength = static_cast<std::size_t>(name - executablePath);
    // The path up to, not including, its last separator.
    char directory[platform::kModulePathSize];
    if (directoryLength == 0) {
        platform::SafeCopy(directory, sizeof directory, ".");
    } else {
        // The length includes the separator, whose place the terminator takes: "C:\srv\server.exe"
        // gives 7 and "C:\srv". A longer path is cut to the buffer.
        const std::size_t keep =
            directoryLength < sizeof directory ? directoryLength : sizeof directory;
        platform::SafeCopy(directory, keep, executablePath);
    }
    platform::SafeFormat(out, size, "%s\\Dump", directory);
}

void DumpFileName(const platform::LocalTime& t, int counter, char* out, std::size_t size) {
    if (counter <= 1) {
        platform::SafeFormat(out, size, "crash.%d%d%d%d%d%d.dmp", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
    } else {
        platform::SafeFormat(out, size, "crash.%d%d%d%d%d%d.%d.dmp", t.year, t.month, t.day, t.hour,
                             t.minute, t.second, counter);
    }
}

// Works the directory out again at each call, so nothing has to be prepared before the first fault
// except the executable's path.
bool WriteDumpNextToExecutable(const platform::FaultEvent& fault, const platform::LocalTime& time) {
    if (testDirectory[0] != '\0') return WriteDumpInto(testDirectory, fault, time);
    char directory[platform::kModulePathSize + 8];
    DumpDirectoryFor(platform::ExecutablePath(), directory, sizeof directory);
    return WriteDumpInto(directory, fault, time);
}

void SetDumpDirectoryForTesting(const char* directory) {
    // A null `directory` clears the override, and dumps go next to the executable again.
    platform::SafeCopy(testDirectory, sizeof testDirectory, directory != nullptr ? directory : "");
}

bool WriteDumpInto(const char* directory, const platform::FaultEvent& fault,
                   const platform::LocalTime& time) {
    // The result is not looked at, since CreateDirectoryA also fails when the directory already
    // exists.
    CreateDirectoryA(directory, nullptr);
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        char name[64];
        DumpFileName(time, counter, name, sizeof name);
        char path[platform::kModulePathSize + 80];
        platform::SafeFormat(path, sizeof path, "%s\\%s", directory, name);
        // Any attributes at all, even those of a directory, mean the name is taken and the next
        // counter is tried.
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) continue;
        // The first free name settles the result: a failed write returns false without trying
        // another. With all 1000 names taken, nothing is written.
        return platform::WriteMinidump(path, fault);
    }
    return false;
}

}  // namespace kerbo::crash
