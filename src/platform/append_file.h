// A file that grows at its end, each append on the disk once Flush returns:
// the journal of the database store. An interface, so that the tests can
// fail any call of it on purpose; PlatformAppendFile is the real one. Used
// from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kerbo::platform {

class AppendFile {
public:
    virtual ~AppendFile() = default;

    // Opens (creating) the file at `path`; `size` its length. False when it
    // cannot.
    virtual bool Open(const std::string& path, std::uint64_t& size) = 0;
    // Writes `bytes` at the end. False when any may be missing: a part of
    // them may then be in the file.
    virtual bool Append(std::string_view bytes) = 0;
    // Everything appended, on the disk.
    virtual bool Flush() = 0;
    // Cuts the file to its first `size` bytes (also on the disk).
    virtual bool Truncate(std::uint64_t size) = 0;
};

class PlatformAppendFile final : public AppendFile {
public:
    PlatformAppendFile() = default;
    PlatformAppendFile(const PlatformAppendFile&) = delete;
    PlatformAppendFile& operator=(const PlatformAppendFile&) = delete;
    ~PlatformAppendFile() override;

    bool Open(const std::string& path, std::uint64_t& size) override;
    bool Append(std::string_view bytes) override;
    bool Flush() override;
    bool Truncate(std::uint64_t size) override;

private:
    void Close();

    std::intptr_t handle_ = -1;
};

}  // namespace kerbo::platform
