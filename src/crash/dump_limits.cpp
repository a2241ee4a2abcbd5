#include "crash/dump_limits.h"

#include <atomic>
#include <cstring>

#include "crash/dump_file.h"
#include "data/settings.h"
#include "fault/module_lookup.h"
#include "fault/safe_file.h"
#include "fault/safe_format.h"
#include "platform/path.h"

namespace kerbo::crash {
namespace {

// Each pass removes one dump; a directory of more than this many is
// brought within the budget over the next faults.
constexpr int kMaxRemovalsAtOnce = 10000;

std::atomic<std::uint64_t> budgetBytes{std::uint64_t{data::kDefaultDumpBudgetMegabytes} * 1024 *
                                       1024};

// One look through the directory: the size of kerbo's dumps and the oldest
// of them that may go.
struct BudgetPass {
    const char* keep;
    std::uint64_t total = 0;
    bool found = false;
    std::int64_t oldestModified = 0;
    std::size_t oldestLength = 0;
    char oldest[kDumpNameSize] = "";
};

// Older by modification time; on a tie (a file system with coarse times)
// the name with the lower counter, which is the shorter one.
bool Older(std::int64_t modified, const char* name, std::size_t length, const BudgetPass& pass) {
    if (modified != pass.oldestModified) return modified < pass.oldestModified;
    if (length != pass.oldestLength) return length < pass.oldestLength;
    return std::strcmp(name, pass.oldest) < 0;
}

void Visit(const char* name, const fault::SafeFileInfo& info, void* context) {
    auto& pass = *static_cast<BudgetPass*>(context);
    if (!IsDumpFileName(name)) return;
    pass.total += info.size;
    if (std::strcmp(name, pass.keep) == 0) return;
    const std::size_t length = std::strlen(name);
    if (pass.found && !Older(info.modified, name, length, pass)) return;
    pass.found = true;
    pass.oldestModified = info.modified;
    pass.oldestLength = length;
    fault::SafeCopy(pass.oldest, sizeof pass.oldest, name);
}

}  // namespace

bool RepeatedFaultFilter::DumpedRecently(std::uintptr_t codeAddress, const void* callback,
                                         std::int64_t nowMilliseconds) const {
    for (const Place& place : places_) {
        if (place.used && place.codeAddress == codeAddress && place.callback == callback)
            return nowMilliseconds - place.dumpedAt < kRepeatedDumpIntervalMilliseconds;
    }
    return false;
}

void RepeatedFaultFilter::RememberDump(std::uintptr_t codeAddress, const void* callback,
                                       std::int64_t nowMilliseconds) {
    // The place itself, else a free one, else the one dumped longest ago.
    Place* slot = nullptr;
    for (Place& place : places_) {
        if (place.used && place.codeAddress == codeAddress && place.callback == callback) {
            slot = &place;
            break;
        }
        if (slot == nullptr || (slot->used && (!place.used || place.dumpedAt < slot->dumpedAt)))
            slot = &place;
    }
    *slot = Place{true, codeAddress, callback, nowMilliseconds};
}

void RepeatedFaultFilter::Forget() {
    for (Place& place : places_) place = Place{};
}

std::uint64_t DumpBudgetBytesFor(std::int32_t megabytes) {
    const std::int32_t used = megabytes > 0 ? megabytes : data::kDefaultDumpBudgetMegabytes;
    return static_cast<std::uint64_t>(used) * 1024 * 1024;
}

void SetDumpBudgetMegabytes(std::int32_t megabytes) {
    budgetBytes.store(DumpBudgetBytesFor(megabytes));
}

std::uint64_t DumpBudgetBytes() { return budgetBytes.load(); }

void KeepDumpsWithinBudget(const char* directory, std::uint64_t budget, const char* keep) {
    for (int removed = 0; removed < kMaxRemovalsAtOnce; ++removed) {
        BudgetPass pass{keep};
        if (!fault::SafeForEachFile(directory, Visit, &pass)) return;
        if (pass.total <= budget || !pass.found) return;
        char path[fault::kModulePathSize + kDumpNameSize + 8];
        fault::SafeFormat(path, sizeof path, "%s" KERBO_PATH_SEPARATOR "%s", directory,
                          pass.oldest);
        if (!fault::SafeRemoveFile(path)) return;
    }
}

}  // namespace kerbo::crash
