/*
 * Keeps one file open for writing at its end, through a Win32 handle held as an integer, with -1
 * for closed. Open reports the file's length, Append and Truncate each set the file position
 * themselves, and Append, Flush and Truncate answer false while nothing is open.
 */
#include "platform/append_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kerbo::platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

PlatformAppendFile::~PlatformAppendFile() { Close(); }

bool PlatformAppendFile::Open(const std::string& path, std::uint64_t& size) {
    Close();
    // Without FILE_SHARE_WRITE no second writer can open the file meanwhile. An existing file
    // keeps its contents; a missing one is created.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool PlatformAppendFile::Append(std::string_view bytes) {
    if (handle_ == -1) return false;
    // The end of the file, also after a Truncate.
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_END)) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so a piece is at most 1 GiB: 2.5 GiB goes out as 1, 1
        // and 0.5 GiB if each call writes all it is given.
        const DWORD chunk = static_cast<DWORD>(bytes.size() > 1u << 30 ? 1u << 30 : bytes.size());
        if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool PlatformAppendFile::Flush() {
    return handle_ != -1 && FlushFileBuffers(AsHandle(handle_)) != 0;
}

bool PlatformAppendFile::Truncate(std::uint64_t size) {
    if (handle_ == -1) return false;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(AsHandle(handle_), at, nullptr, FILE_BEGIN) &&
           SetEndOfFile(AsHandle(handle_)) && FlushFileBuffers(AsHandle(handle_));
}

void PlatformAppendFile::Close() {
    if (handle_ != -1) CloseHandle(AsHandle(handle_));
    handle_ = -1;
}

}  // namespace kerbo::platform
