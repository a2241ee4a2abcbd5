/*
 * Names, writes and limits the minidumps. A fault comes in through WriteDumpIntoDumpDirectory,
 * which adds the process's directory, filter, clock and budget; WriteLimitedDumpInto then asks the
 * filter, lets WriteDumpInto find a free name, and trims the directory. The directory and the
 * filter are shared state without a lock here, so one thread may report at a time, and
 * SetDumpDirectory has to run before the first fault. Texts are built in fixed buffers, as this
 * runs while a fault is handled.
 */
#include "crash/dump_file.h"

#include <cstring>

#include "fault/minidump_writer.h"
#include "fault/module_lookup.h"
#include "fault/safe_file.h"
#include "fault/safe_format.h"
#include "fault/safe_time.h"
#include "platform/number_text.h"
#include "platform/path.h"

namespace kerbo::crash {
namespace {

constexpr int kMaxCounter = 1000;
char dumpDirectory[fault::kModulePathSize + 8] = "";
// Only touched by the thread whose turn it is to report.
RepeatedFaultFilter repeatedFaults;

// Past a run of at least one digit at `at`, or nullptr.
const char* SkipDigits(const char* at) {
    if (!platform::IsDigit(*at)) return nullptr;
    while (platform::IsDigit(*at)) ++at;
    return at;
}

bool StartsWith(const char* text, const char* prefix, const char** rest) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text != *prefix) return false;
    *rest = text;
    return true;
}

}  // namespace

void DumpDirectoryFor(const char* executablePath, char* out, std::size_t size) {
    const char* name = fault::FileNameOf(executablePath);
    const auto directoryLength = static_cast<int>(name - executablePath);
    // The path up to, not including, its last separator.
    char directory[fault::kModulePathSize];
    // The length counts the separator and the copy's size counts the terminator, so the separator
    // drops out: "/srv/app" gives 5 and copies "/srv".
    const std::size_t keep = directoryLength > 0 ? static_cast<std::size_t>(directoryLength) : 1;
    fault::SafeCopy(directory, keep < sizeof directory ? keep : sizeof directory, executablePath);
    if (directoryLength == 0) directory[0] = '.', directory[1] = '\0';
    fault::SafeFormat(out, size, "%s" KERBO_PATH_SEPARATOR "Dump", directory);
}

// 5 March 2024, 07:08:09 gives crash.202435789.dmp, and with counter 2 crash.202435789.2.dmp.
void DumpFileName(const fault::LocalTime& t, int counter, char* out, std::size_t size) {
    if (counter <= 1) {
        fault::SafeFormat(out, size, "crash.%d%d%d%d%d%d.dmp", t.year, t.month, t.day, t.hour,
                          t.minute, t.second);
    } else {
        fault::SafeFormat(out, size, "crash.%d%d%d%d%d%d.%d.dmp", t.year, t.month, t.day, t.hour,
                          t.minute, t.second, counter);
    }
}

bool IsDumpFileName(const char* name) {
    const char* at = nullptr;
    if (!StartsWith(name, "crash.", &at) || (at = SkipDigits(at)) == nullptr) return false;
    const char* counter = nullptr;
    // In "crash.123.dmp" the dot is followed by no digit, so `at` stays on it for the suffix
    // check; in "crash.123.2.dmp" it moves past the 2.
    if (StartsWith(at, ".", &counter) && (counter = SkipDigits(counter)) != nullptr) at = counter;
    const char* end = nullptr;
    // At most 63 characters, so a name that passes fits a kDumpNameSize buffer with its
    // terminator.
    return StartsWith(at, ".dmp", &end) && *end == '\0' && end - name < int{kDumpNameSize};
}

void SetDumpDirectory(const char* directory) {
    // Setting the same directory again keeps the filter's memory of recent dumps.
    if (std::strcmp(directory, dumpDirectory) == 0) return;
    fault::SafeCopy(dumpDirectory, sizeof dumpDirectory, directory);
    repeatedFaults.Forget();
}

bool WriteDumpIntoDumpDirectory(const fault::FaultEvent& fault, const fault::LocalTime& time,
                                const void* callback) {
    const DumpLimits limits{&repeatedFaults, fault::SafeMonotonicMilliseconds(), DumpBudgetBytes()};
    return WriteLimitedDumpInto(dumpDirectory, fault, time, callback, limits);
}

bool WriteDumpInto(const char* directory, const fault::FaultEvent& fault,
                   const fault::LocalTime& time, char* writtenName) {
    fault::SafeMakeDirectory(directory);
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        char name[kDumpNameSize];
        DumpFileName(time, counter, name, sizeof name);
        char path[fault::kModulePathSize + kDumpNameSize + 16];
        fault::SafeFormat(path, sizeof path, "%s" KERBO_PATH_SEPARATOR "%s", directory, name);
        if (fault::SafePathExists(path)) continue;
        // A failed write gives up at once; the loop only steps past names already taken.
        if (!fault::WriteMinidump(path, fault)) return false;
        if (writtenName != nullptr) fault::SafeCopy(writtenName, kDumpNameSize, name);
        return true;
    }
    return false;
}

bool WriteLimitedDumpInto(const char* directory, const fault::FaultEvent& fault,
                          const fault::LocalTime& time, const void* callback,
                          const DumpLimits& limits) {
    const auto codeAddress = static_cast<std::uintptr_t>(fault.registers.ip);
    if (limits.repeatedFaults->DumpedRecently(codeAddress, callback, limits.nowMilliseconds))
        return false;
    char name[kDumpNameSize];
    if (!WriteDumpInto(directory, fault, time, name)) return false;
    // Remembered only after a successful write, so a failed dump does not hold back the next try
    // at the same place.
    limits.repeatedFaults->RememberDump(codeAddress, callback, limits.nowMilliseconds);
    KeepDumpsWithinBudget(directory, limits.budgetBytes, name);
    return true;
}

}  // namespace kerbo::crash
