// What keeps a fault storm from filling the disk with dumps: a fault that
// repeats at one place gets one dump a minute, and the dump directory keeps
// kerbo's dumps within a budget (DumpBudgetMB of the settings), the oldest
// removed first. Every fault is still reported. Safe in the signal handler:
// a fixed table, no allocation.
#pragma once

#include <cstdint>

namespace kerbo::crash {

inline constexpr std::int64_t kRepeatedDumpIntervalMilliseconds = 60'000;

// The places (code address and the guarded callback handling the fault,
// nullptr outside one) that had a dump in the last minute. A full table
// gives up the place dumped longest ago.
class RepeatedFaultFilter {
public:
    // Whether the place had a dump less than a minute before
    // `nowMilliseconds` (a monotonic clock).
    bool DumpedRecently(std::uintptr_t codeAddress, const void* callback,
                        std::int64_t nowMilliseconds) const;
    void RememberDump(std::uintptr_t codeAddress, const void* callback,
                      std::int64_t nowMilliseconds);
    void Forget();

    static constexpr int kPlaces = 64;

private:
    struct Place {
        bool used;
        std::uintptr_t codeAddress;
        const void* callback;
        std::int64_t dumpedAt;
    };
    Place places_[kPlaces] = {};
};

// The budget in bytes for the megabytes of the settings; absent (0) or
// negative gives the default, 64 MB.
std::uint64_t DumpBudgetBytesFor(std::int32_t megabytes);
// The budget the dumps of this process keep to, set when the settings are
// read (64 MB before).
void SetDumpBudgetMegabytes(std::int32_t megabytes);
std::uint64_t DumpBudgetBytes();

// Removes kerbo's dumps (names as DumpFileName makes them, no other file)
// from `directory`, the oldest by modification time first (the names'
// times have no leading zeros and cannot be ordered), until the rest take
// at most `budgetBytes`. The dump named `keep` (the one just written) stays
// even when it alone is over the budget.
void KeepDumpsWithinBudget(const char* directory, std::uint64_t budgetBytes, const char* keep);

}  // namespace kerbo::crash
