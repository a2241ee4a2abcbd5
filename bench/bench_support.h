// What the benchmarks share: directories of their own under $TMPDIR, and the
// platform's private-profile writer, one key per call, to compare our saves
// against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "plugin/store_wiring.h"

namespace kerbo::bench {

// The stores report to the module's slots and catalogue, as after a reset.
inline const bool storeSinkWired = (plugin::WireStoreSink(), true);

// A fresh directory under $TMPDIR (default /tmp), removed with everything in
// it at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kerbo-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A server directory of its own (scriptfiles/Kerbo with its Tracks and
// Players); Enter makes it the working directory, which the data files'
// relative paths are resolved against. The process leaves it before it is
// removed.
class ServerDirectory {
public:
    ServerDirectory() {
        const std::filesystem::path root = scratch_.path();
        std::filesystem::create_directories(root / "scriptfiles/Kerbo/Tracks");
        std::filesystem::create_directories(root / "scriptfiles/Kerbo/Players");
    }
    ~ServerDirectory() {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
    }
    ServerDirectory(const ServerDirectory&) = delete;
    ServerDirectory& operator=(const ServerDirectory&) = delete;

    void Enter() const { std::filesystem::current_path(scratch_.path()); }

private:
    ScratchDirectory scratch_;
};

// ---------------------------------------------------------------------------
// The platform's private-profile writer, one key per call: it opens the file,
// reads all of it, finds the key (or the end of its section, or the end of
// the file), and writes the whole file back in place.

struct IniWrite {
    std::string section;
    std::string key;
    std::string value;
};

namespace detail {

inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) joined.append(part);
    return joined;
}

inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The end of the line starting at `from` (a '\r' or '\n', or the text's
// end), found with memchr as the IniFile parser finds it.
inline std::size_t NextLineEnd(std::string_view text, std::size_t from) {
    const char* begin = text.data() + from;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', text.size() - from));
    const std::size_t span = lf ? static_cast<std::size_t>(lf - begin) : text.size() - from;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', span));
    return from + (cr ? static_cast<std::size_t>(cr - begin) : span);
}

}  // namespace detail

// Truncates and writes, as the platform does: no temporary file, no flush.
inline bool WriteInPlace(const std::string& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

inline bool WriteKeyByKey(const std::string& path, const IniWrite& write) {
    using detail::Concat;
    using detail::SameName;
    using detail::TrimBlanks;

    std::string text;
    (void)kerbo::platform::Files().ReadFile(path, text);  // a missing file is an empty one

    std::size_t replaceFrom = std::string::npos;  // the value part of the key's line
    std::size_t replaceTo = 0;
    std::size_t insertAt = std::string::npos;  // just past the section's last key line
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t start = 0;
    while (start < text.size() && replaceFrom == std::string::npos) {
        const std::size_t stop = detail::NextLineEnd(text, start);
        std::size_t next = stop;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        const std::string_view line =
            TrimBlanks(std::string_view(text).substr(start, stop - start));
        if (!line.empty() && line.front() == '[') {
            if (inSection) break;  // the first section of that name is the one
            const std::size_t close = line.find(']');
            inSection = close != std::string_view::npos &&
                        SameName(TrimBlanks(line.substr(1, close - 1)), write.section);
            if (inSection) {
                sectionSeen = true;
                insertAt = next;
            }
        } else if (inSection && !line.empty() && line.front() != ';') {
            insertAt = next;
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos &&
                SameName(TrimBlanks(line.substr(0, equals)), write.key)) {
                replaceFrom = text.find('=', start) + 1;
                replaceTo = stop;
            }
        }
        start = next;
    }

    if (replaceFrom != std::string::npos) {
        text.replace(replaceFrom, replaceTo - replaceFrom, write.value);
    } else if (sectionSeen) {
        text.insert(insertAt, Concat({write.key, "=", write.value, "\r\n"}));
    } else {
        text += Concat({"[", write.section, "]\r\n", write.key, "=", write.value, "\r\n"});
    }

    return WriteInPlace(path, text);
}

// One save the platform's way: every key in turn. A write that fails ends
// the benchmark, which would measure nothing otherwise.
inline void SaveKeyByKey(const std::string& path, const std::vector<IniWrite>& writes) {
    for (const IniWrite& write : writes) {
        if (!WriteKeyByKey(path, write)) std::abort();
    }
}

}  // namespace kerbo::bench
