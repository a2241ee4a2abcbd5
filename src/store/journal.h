// The local journal of the changes sent to the database: every change is on
// the disk before the database thread tries it, and the journal is emptied
// once the database holds all of them. A server killed, or a database away
// for hours, loses nothing: the next start replays what is left.
#pragma once

#include <string>
#include <vector>

#include "platform/append_file.h"
#include "store/change.h"

namespace kerbo::store {

struct JournalContents {
    std::vector<Change> changes;
    int unreadable = 0;  // lines that are no change (a torn last line)
};

// What a journal file holds (a missing file holds nothing).
JournalContents ReadJournal(const std::string& path);

class Journal {
public:
    bool Open(const std::string& path) { return file_.Open(path); }
    bool Append(const Change& change) { return file_.Append(JournalLine(change)); }
    // All of them with one flush.
    bool Append(const std::vector<const Change*>& changes) {
        std::string lines;
        for (const Change* change : changes) lines += JournalLine(*change);
        return lines.empty() || file_.Append(lines);
    }
    bool Clear() { return file_.Clear(); }

private:
    platform::AppendFile file_;
};

}  // namespace kerbo::store
