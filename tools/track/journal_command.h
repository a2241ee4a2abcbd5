// kerbo-track journal: a database store's journal (Store.journal) or
// dead-letter file (Store.refused) shown readably, or replayed into a
// database once the cause of a refusal is mended. Exit status: 0 done, 1 a
// record was unreadable (or a change refused), 2 the command could not run.
#pragma once

#include <string>
#include <string_view>

namespace kerbo::track {

// One block per change, then a summary line.
int JournalCommand(const std::string& file);
// Each change applied once (its id), told applied, already applied or
// refused with the database's reason.
int JournalReplayCommand(const std::string& conninfo, const std::string& file);

// A parameter as printed: quoted, GBK shown as UTF-8, control bytes, quotes,
// backslashes and bytes that start no GBK character escaped.
std::string QuotedParameter(std::string_view gbk);

}  // namespace kerbo::track
