// A file system that fails calls on purpose: after Arm(n), the n-th call
// made through it (a read, write, removal, rename, listing, check or
// identity, from any thread, also the write-behind writer's) answers kError
// ("Input/output error") without reaching the file system below, and with `persistent` every call
// after it too (a disk that died); every other call passes through. A sweep
// arms n = 1, 2, ... until an operation completes without meeting the
// fault, so that every call an operation makes has failed once.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kerbo::testing {

class FaultInjectingFileSystem : public platform::FileSystem {
public:
    explicit FaultInjectingFileSystem(platform::FileSystem& target) : target_(target) {}

    // Counts calls from now on; the n-th fails (0: none does), and with
    // `persistent` every later one.
    void Arm(int n, bool persistent = false) {
        const std::lock_guard lock(mutex_);
        calls_ = 0;
        failAt_ = n;
        persistent_ = persistent;
        failedCall_.clear();
    }
    // Every write of the path fails, as on a full disk.
    void FailWritesOf(const std::string& path) {
        const std::lock_guard lock(mutex_);
        failingWrites_.push_back(path);
    }
    // The call that failed since Arm ("ReplaceFile PATH"), or empty.
    std::string FailedCall() const {
        const std::lock_guard lock(mutex_);
        return failedCall_;
    }

    platform::FileStatus ReadFile(const std::string& path, std::string& contents) override {
        contents.clear();
        return Meets("ReadFile", path) ? Fault() : target_.ReadFile(path, contents);
    }
    platform::FileStatus ReplaceFile(const std::string& path, std::string_view contents) override {
        if (IsFailingWrite(path)) return Fault(kDiskFull);
        return Meets("ReplaceFile", path) ? Fault() : target_.ReplaceFile(path, contents);
    }
    platform::FileStatus RemoveFile(const std::string& path) override {
        return Meets("RemoveFile", path) ? Fault() : target_.RemoveFile(path);
    }
    platform::FileStatus RenameFile(const std::string& from, const std::string& to) override {
        return Meets("RenameFile", from + " " + to) ? Fault() : target_.RenameFile(from, to);
    }
    platform::FileStatus MakeDirectory(const std::string& path) override {
        return Meets("MakeDirectory", path) ? Fault() : target_.MakeDirectory(path);
    }
    platform::FileStatus ListDirectory(const std::string& path,
                                       std::vector<platform::DirectoryEntry>& entries) override {
        entries.clear();
        return Meets("ListDirectory", path) ? Fault() : target_.ListDirectory(path, entries);
    }
    platform::FileStatus Stat(const std::string& path, platform::FileKind& kind) override {
        return Meets("Stat", path) ? Fault() : target_.Stat(path, kind);
    }
    platform::FileStatus Identify(const std::string& path,
                                  platform::FileIdentity& identity) override {
        identity = {};
        return Meets("Identify", path) ? Fault() : target_.Identify(path, identity);
    }

    static constexpr std::string_view kInjected = "Input/output error";
    static constexpr std::string_view kDiskFull = "No space left on device";

private:
    static platform::FileStatus Fault(std::string_view reason = kInjected) {
        platform::NoteFileFailure(reason);
        return platform::FileStatus::kError;
    }

    bool Meets(const char* call, const std::string& path) {
        const std::lock_guard lock(mutex_);
        if (failAt_ == 0) return false;
        ++calls_;
        if (calls_ < failAt_ || (calls_ > failAt_ && !persistent_)) return false;
        if (calls_ == failAt_) failedCall_ = std::string(call) + " " + path;
        return true;
    }
    bool IsFailingWrite(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return std::find(failingWrites_.begin(), failingWrites_.end(), path) !=
               failingWrites_.end();
    }

    platform::FileSystem& target_;
    mutable std::mutex mutex_;
    int calls_ = 0;
    int failAt_ = 0;
    bool persistent_ = false;
    std::vector<std::string> failingWrites_;
    std::string failedCall_;
};

}  // namespace kerbo::testing
