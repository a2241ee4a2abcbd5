// A file that only grows, each record on disk before Append returns: a
// journal that a kill or a power cut leaves whole up to its last record.
// Used from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kerbo::platform {

class AppendFile {
public:
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Opens (creating) the file at `path`; false when it cannot.
    bool Open(const std::string& path);
    bool IsOpen() const;
    // Writes `bytes` at the end and flushes them to the disk.
    bool Append(std::string_view bytes);
    // Cuts the file to nothing, on the disk.
    bool Clear();
    void Close();

private:
    std::intptr_t handle_ = -1;
};

}  // namespace kerbo::platform
