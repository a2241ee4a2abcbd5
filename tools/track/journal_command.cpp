/*
 * Prints a journal file in readable form, or applies its changes to a database. Both commands read
 * the whole file into memory and parse it first, so a file that can't be read ends them before
 * anything is printed or connected. A replay then opens the database, brings its schema up to date
 * and applies the changes one by one, telling the outcome of each. Unreadable records don't stop
 * either command, but they do turn the exit status to 1.
 */
#include "journal_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "database_access.h"
#include "gbk_utf8.h"
#include "store/database/change.h"
#include "store/database/journal.h"
#include "store/postgres/schema.h"
#include "store/postgres/statements.h"
#include "tool_output.h"

namespace kerbo::track {
namespace {

constexpr int kOk = 0;
constexpr int kFaulty = 1;
constexpr int kCannotRun = 2;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's bytes, or the system's reason why not.
std::optional<std::string> ReadBytes(const std::string& path, std::string& reason) {
    // Cleared first, so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, read);
    // fread returns 0 both at the end of the file and on an error, so only this test tells a
    // complete read from a broken one. Bytes already read are dropped on an error.
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return bytes;
}

// Empty only when the file itself can't be read. Damaged records are counted in the contents
// instead, and the callers report them.
std::optional<store::JournalContents> ReadJournalFile(const std::string& path) {
    std::string reason;
    const std::optional<std::string> bytes = ReadBytes(path, reason);
    if (!bytes) {
        Error("cannot read " + path + ": " + reason);
        return std::nullopt;
    }
    return store::ReadJournalBytes(*bytes);
}

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A heading line with the change's id and server, then one line per statement, indented by two
// spaces, with its kind and its parameters in order. Quoting the parameters keeps a line break
// inside one from splitting its line.
std::string Block(const store::Change& change) {
    std::string block = "change " + QuotedParameter(change.id) + " from server " +
                        QuotedParameter(change.server) + "\n";
    for (const store::Statement& statement : change.statements) {
        block += "  ";
        block += store::StatementKindName(statement.kind);
        for (const std::string& parameter : statement.parameters) {
            block += " " + QuotedParameter(parameter);
        }
        block += "\n";
    }
    return block;
}

std::string Skipped(const store::JournalContents& contents) {
    return Count(contents.unreadable, "unreadable or torn record", "unreadable or torn records") +
           " skipped, " + Count(contents.duplicates, "duplicate", "duplicates") + " left out";
}

}  // namespace

// Works through the bytes from left to right, taking two-byte characters whole and escaping what
// can't be shown. The letter a, a tab and the byte 0x1B come out as "a\t\x1b", quotes included.
std::string QuotedParameter(std::string_view gbk) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < gbk.size();) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        if (byte >= 0x80) {
            // Zero means that no double-byte character starts here; the byte then falls through
            // and is escaped alone, 0xFF as \xff.
            if (const std::size_t used = gbk::AppendDoubleByteAsUtf8(gbk.substr(i), &out)) {
                i += used;
                continue;
            }
        }
        // Moves on before the branches, so each of them deals with a single byte that is already
        // consumed.
        ++i;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

int JournalCommand(const std::string& file) {
    const std::optional<store::JournalContents> contents = ReadJournalFile(file);
    if (!contents) return kCannotRun;
    std::string text;
    for (const store::Change& change : contents->changes) text += Block(change) + "\n";
    text += Count(static_cast<int>(contents->changes.size()), "change", "changes") + ", " +
            Skipped(*contents) + "\n";
    Print(text);
    // Duplicates are mentioned in the summary but leave the status at 0.
    return contents->unreadable > 0 ? kFaulty : kOk;
}

int JournalReplayCommand(const std::string& conninfo, const std::string& file) {
    const std::optional<store::JournalContents> contents = ReadJournalFile(file);
    if (!contents) return kCannotRun;
    DatabaseOpen open = OpenDatabase(conninfo);
    if (!open.connection) {
        Error(open.error);
        return kCannotRun;
    }
    store::Connection& connection = *open.connection;
    // The database as the server would find it at its start.
    const store::MigrationOutcome migrated = store::MigrateSchema(connection);
    if (!migrated.ok) {
        Error("the database's schema: " +
              SafeConnectionError(connection.libpq->functions, migrated.error, conninfo));
        return kCannotRun;
    }
    int applied = 0;
    int before = 0;
    int refused = 0;
    // Changes are tried in the file's order. A refused change does not stop the later ones, while
    // a lost connection ends the replay.
    for (std::size_t i = 0; i < contents->changes.size(); ++i) {
        const store::Change& change = contents->changes[i];
        std::string error;
        const store::ApplyOutcome outcome = store::ApplyChange(connection, change, error);
        const std::string id = QuotedParameter(change.id);
        if (outcome == store::ApplyOutcome::kConnectionLost) {
            // The number includes the change in hand: with 5 changes and a loss at index 2, the
            // message says 3.
            Error("the connection to the database was lost at the change " + id + ": " +
                  SafeConnectionError(connection.libpq->functions, error, conninfo) + "; " +
                  std::to_string(contents->changes.size() - i) +
                  " changes not tried (a replay again does each once)");
            return kCannotRun;
        }
        if (outcome == store::ApplyOutcome::kApplied) {
            ++applied;
            Print("applied " + id + "\n");
        } else if (outcome == store::ApplyOutcome::kAlreadyApplied) {
            ++before;
            Print("already applied " + id + ", nothing done\n");
        } else {
            ++refused;
            Print("refused " + id + ": " +
                  Shown(SafeConnectionError(connection.libpq->functions, error, conninfo)) + "\n");
        }
    }
    Print(std::to_string(applied) + " applied, " + std::to_string(before) + " already applied, " +
          std::to_string(refused) + " refused; " + Skipped(*contents) + "\n");
    // Changes already applied count as success, so replaying a fully applied file with no
    // unreadable record gives 0 again.
    return refused > 0 || contents->unreadable > 0 ? kFaulty : kOk;
}

}  // namespace kerbo::track
