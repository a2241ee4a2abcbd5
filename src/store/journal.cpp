#include "store/journal.h"

#include <string_view>

#include "platform/file_system.h"

namespace kerbo::store {

JournalContents ReadJournal(const std::string& path) {
    JournalContents contents;
    std::string text;
    if (platform::Files().ReadFile(path, text) != platform::FileStatus::kOk) return contents;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A line without its end was cut by a kill in the middle of a write.
        if (end == std::string_view::npos) {
            ++contents.unreadable;
            break;
        }
        if (std::optional<Change> change = ChangeOfJournalLine(rest.substr(0, end))) {
            contents.changes.push_back(std::move(*change));
        } else {
            ++contents.unreadable;
        }
        rest.remove_prefix(end + 1);
    }
    return contents;
}

}  // namespace kerbo::store
