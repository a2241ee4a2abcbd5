/*
 * Appends to one open file through a Win32 handle stored as an integer, where -1 means closed.
 * Open drops any earlier file first; Append and Clear fail when nothing is open, and report
 * success only after a flush to disk.
 */
#include "platform/append_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
    Close();
    // OPEN_ALWAYS keeps an existing file's contents and creates a missing file. Others may read,
    // rename or delete it meanwhile, but not open it for writing.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendFile::IsOpen() const { return handle_ != -1; }

bool AppendFile::Append(std::string_view bytes) {
    if (!IsOpen()) return false;
    // The end of the file, also after a Clear.
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_END)) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(bytes.size() > 1u << 30 ? 1u << 30 : bytes.size());
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(AsHandle(handle_)) != 0;
}

bool AppendFile::Clear() {
    if (!IsOpen()) return false;
    LARGE_INTEGER zero{};
    return SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_BEGIN) &&
           SetEndOfFile(AsHandle(handle_)) && FlushFileBuffers(AsHandle(handle_));
}

void AppendFile::Close() {
    if (IsOpen()) CloseHandle(AsHandle(handle_));
    handle_ = -1;
}

}  // namespace kerbo::platform
