#include "store/ini/leftover_files.h"

#include <string>
#include <vector>

#include "data/paths.h"
#include "host/log.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kerbo::store {
namespace {

// A file a two-step rename left between its steps goes to the name it was
// renamed to, unless another file took that name meanwhile.
void FinishInterruptedRename(const std::string& path) {
    const std::string target = path.substr(0, path.size() - std::string_view(".renaming").size());
    if (platform::FileExists(target) ||
        platform::Files().RenameFile(path, target) != platform::FileStatus::kOk) {
        return;
    }
    host::Log("    > Kerbo: Finished the interrupted rename of \"%s\".", target.c_str());
}

void RemoveLeftoversIn(const char* directory) {
    std::vector<platform::DirectoryEntry> entries;
    if (platform::Files().ListDirectory(directory, entries) != platform::FileStatus::kOk) return;
    for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isRegularFile && platform::IsRenamingFileName(entry.name) &&
            entry.name.ends_with(".ini.renaming")) {
            FinishInterruptedRename(platform::JoinPath(directory, entry.name));
            continue;
        }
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
    RemoveLeftoversIn(data::kTracksDirectory);
    RemoveLeftoversIn(data::kPlayersDirectory);
}

}  // namespace kerbo::store
