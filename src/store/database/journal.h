// The local journal of the changes sent to the database: every change is on
// the disk before the database thread tries it, and the journal is emptied
// once the database holds all of them. A server killed, or a database away
// for hours, loses nothing: the next start replays what is left. The
// dead-letter file of the changes the database refused (Store.refused) is
// written the same way.
//
// A journal is a sequence of records, each framed and checksummed (all
// numbers little-endian):
//
//   0xFF 'J'   a marker; the byte 0xFF is never in a payload (escaped there)
//   u32        the payload's length (at least 1)
//   u32        CRC-32 (that of zlib) of the four length bytes and the payload
//   payload    text lines, fields separated by tabs: the change's id and its
//              server, then one line per statement: the kind's name and its
//              parameters. Backslash, tab, line break, carriage return and
//              0xFF in a field are written \\ \t \n \r \xff.
//
// A record torn by a kill, or damaged on the disk, is skipped alone: the
// reader goes on at the next marker whose record's checksum holds. Lines of
// the earlier journal form (one escaped text line per change, the kind by
// its number) before the first record are still read, as a journal left at
// an upgrade.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/append_file.h"
#include "store/database/change.h"

namespace kerbo::store {

struct JournalContents {
    std::vector<Change> changes;  // in the journal's order, each id once
    int unreadable = 0;           // stretches of bytes that are no record (a torn one)
    int duplicates = 0;           // records of an id read before: left out
};

// What a journal file holds (a missing file holds nothing).
JournalContents ReadJournal(const std::string& path);
// What the bytes of a journal file hold.
JournalContents ReadJournalBytes(std::string_view bytes);

// The record of one change, as Journal appends it.
std::string JournalRecord(const Change& change);

class Journal {
public:
    Journal();  // on the platform's files
    explicit Journal(std::unique_ptr<platform::AppendFile> file);

    bool Open(const std::string& path);
    bool Append(const Change& change);
    // All of them with one write and one flush.
    bool Append(const std::vector<const Change*>& changes);
    bool Clear();

private:
    bool AppendRecords(std::string_view records);

    std::unique_ptr<platform::AppendFile> file_;
    bool open_ = false;
    // The end of the last whole record, and whether bytes of a failed append
    // may follow it: they are cut off before the next append, so that a
    // torn record is never glued to a good one.
    std::uint64_t end_ = 0;
    bool tornTail_ = false;
};

}  // namespace kerbo::store
