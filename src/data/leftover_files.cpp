#include "data/leftover_files.h"

#include <string>
#include <vector>

#include "data/paths.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kerbo::data {
namespace {

void RemoveLeftoversIn(const char* directory) {
    std::vector<platform::DirectoryEntry> entries;
    if (platform::Files().ListDirectory(directory, entries) != platform::FileStatus::kOk) return;
    for (const platform::DirectoryEntry& entry : entries) {
        // Only what ReplaceFile made for one of our ".ini" files.
        if (!entry.isRegularFile || !platform::IsTemporaryFileName(entry.name) ||
            entry.name.find(".ini.tmp-") == std::string::npos) {
            continue;
        }
        const std::string path = platform::JoinPath(directory, entry.name);
        if (platform::Files().RemoveFile(path) == platform::FileStatus::kOk) {
            host::Log("    > Kerbo: Removed the left-over temporary file \"%s\".", path.c_str());
        }
    }
}

}  // namespace

void RemoveLeftoverTemporaryFiles() {
    RemoveLeftoversIn(kTracksDirectory);
    RemoveLeftoversIn(kPlayersDirectory);
}

}  // namespace kerbo::data
