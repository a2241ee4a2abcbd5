/*
 * Turns changes into framed, checksummed records and back, and appends them to a file so that a
 * failed write can be undone. Writing goes from a change through its escaped payload to a record,
 * and an append counts as done only once it is flushed. Reading takes the text lines before the
 * first marker byte, then steps from record to record, and gathers both into one result that keeps
 * each change id once. A journal must be opened before it takes appends, and it remembers where
 * the last whole append ended, so the next one can cut off what a failure left.
 */
#include "store/database/journal.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "platform/file_system.h"

namespace kerbo::store {
namespace {

constexpr char kMarker[2] = {'\xFF', 'J'};
// The length starts at offset 2, the checksum at 6 and the payload at 10; JournalRecord and
// RecordAt must agree on this.
constexpr std::size_t kHeaderSize = 10;  // marker, length, checksum

// Each entry is the remainder of one byte value shifted out low bit first, so Crc32 needs one
// lookup per byte instead of eight shifts.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Continues `crc` over `bytes`, as zlib's crc32() does.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) {
    // Undoes the inversion that ended an earlier call, so Crc32(b, Crc32(a)) equals the checksum
    // of a and b joined.
    crc ^= 0xFFFFFFFFu;
    for (char c : bytes) {
        crc = (crc >> 8) ^ kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu];
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendUint32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFFu);
}

std::uint32_t Uint32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Goes from the last byte to the first, since the lowest is stored first: 02 01 00 00 gives 1,
    // then 1 * 256 + 2 = 258.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Escaping leaves raw tabs and line breaks as separators only, and keeps the marker byte out, so a
// search for the next marker cannot stop inside an intact payload.
void AppendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case kMarker[0]:
                out += "\\xff";
                break;
            default:
                out += c;
        }
    }
}

// The fields of one escaped line; nullopt for an escape no writer makes.
// `withMarker`: \xff is one (the record form has it, the earlier text form not).
std::optional<std::vector<std::string>> SplitEscaped(std::string_view line, bool withMarker) {
    // Starting with one empty field makes an empty line one field, and a trailing tab adds an
    // empty last one.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
            continue;
        }
        if (c != '\\') {
            fields.back() += c;
            continue;
        }
        const std::string_view escape = line.substr(i + 1);
        if (escape.empty()) return std::nullopt;
        if (escape[0] == '\\') {
            fields.back() += '\\';
        } else if (escape[0] == 't') {
            fields.back() += '\t';
        } else if (escape[0] == 'n') {
            fields.back() += '\n';
        } else if (escape[0] == 'r') {
            fields.back() += '\r';
        } else if (withMarker && escape.substr(0, 3) == "xff") {
            fields.back() += kMarker[0];
            // With the increment below and the loop's own, this passes all four characters of the
            // escape; the others pass two.
            i += 2;
        } else {
            return std::nullopt;
        }
        ++i;
    }
    return fields;
}

std::string Payload(const Change& change) {
    std::string payload;
    AppendEscaped(payload, change.id);
    payload += '\t';
    AppendEscaped(payload, change.server);
    payload += '\n';
    for (const Statement& statement : change.statements) {
        payload += StatementKindName(statement.kind);
        for (const std::string& parameter : statement.parameters) {
            payload += '\t';
            AppendEscaped(payload, parameter);
        }
        payload += '\n';
    }
    return payload;
}

std::optional<Change> ChangeOfPayload(std::string_view payload) {
    // The writer ends each line with a break, so a payload without one is refused. The last break
    // is then removed, or the loop would find an empty line after it.
    if (payload.empty() || payload.back() != '\n') return std::nullopt;
    payload.remove_suffix(1);
    std::optional<Change> change;
    while (true) {
        const std::size_t end = payload.find('\n');
        const std::optional<std::vector<std::string>> fields =
            SplitEscaped(payload.substr(0, end), true);
        if (!fields) return std::nullopt;
        // The first line gives the id and the server, and the id may not be empty; each later line
        // is a statement.
        if (!change) {
            if (fields->size() != 2 || (*fields)[0].empty()) return std::nullopt;
            change = Change{(*fields)[0], (*fields)[1], {}};
        } else {
            const std::optional<StatementKind> kind = StatementKindNamed((*fields)[0]);
            // An unknown kind or a wrong number of parameters refuses the whole change, so a
            // change is not returned with some of its statements left out.
            if (!kind || fields->size() - 1 != ParameterCount(*kind)) return std::nullopt;
            change->statements.push_back({*kind, {fields->begin() + 1, fields->end()}});
        }
        if (end == std::string_view::npos) break;
        payload.remove_prefix(end + 1);
    }
    if (change->statements.empty()) return std::nullopt;
    return change;
}

// The kinds of the earlier text form, by the numbers it wrote.
constexpr std::array<StatementKind, 10> kTextFormKinds = {
    StatementKind::kInsertFinish, StatementKind::kNotify,       StatementKind::kCareerTotals,
    StatementKind::kCareerRank,   StatementKind::kPersonalBest, StatementKind::kTrackPlayed,
    StatementKind::kUpsertTrack,  StatementKind::kClearTopList, StatementKind::kRenameTrack,
    StatementKind::kDeleteTrack,
};

bool ParseCount(const std::string& text, std::size_t& count) {
    // At most four digits keep the value within 9999, so it cannot overflow here.
    if (text.empty() || text.size() > 4) return false;
    count = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// A line of the earlier form: id, server, then per statement its kind's
// number, its parameter count and its parameters, all tab-separated.
std::optional<Change> ChangeOfTextLine(std::string_view line) {
    std::optional<std::vector<std::string>> fields = SplitEscaped(line, false);
    if (!fields || fields->size() < 2 || (*fields)[0].empty()) return std::nullopt;
    Change change{(*fields)[0], (*fields)[1], {}};
    // Each turn takes one statement: starting at 2, a kind with two parameters has its number in
    // field 2, its count in 3 and its parameters in 4 and 5, and the next statement starts at 6.
    for (std::size_t at = 2; at < fields->size();) {
        std::size_t number = 0;
        std::size_t count = 0;
        // The order of these tests matters: the number is checked against the table's size before
        // it indexes the table, and the parameters are known to be there before iterators to them
        // are formed.
        if (at + 1 >= fields->size() || !ParseCount((*fields)[at], number) ||
            number >= kTextFormKinds.size() || !ParseCount((*fields)[at + 1], count) ||
            count != ParameterCount(kTextFormKinds[number]) || at + 2 + count > fields->size()) {
            return std::nullopt;
        }
        const auto first = fields->begin() + static_cast<std::ptrdiff_t>(at + 2);
        change.statements.push_back(
            {kTextFormKinds[number], {first, first + static_cast<std::ptrdiff_t>(count)}});
        at += 2 + count;
    }
    if (change.statements.empty()) return std::nullopt;
    return change;
}

// What reading adds up: each change once, and runs of bad bytes counted once.
struct Reading {
    JournalContents contents;
    std::unordered_set<std::string> ids;
    bool inDamage = false;

    void Take(Change change) {
        inDamage = false;
        // The first change of an id is kept and a repeat only counted. Both end a damaged stretch,
        // so damage after either counts anew.
        if (!ids.insert(change.id).second) {
            ++contents.duplicates;
            return;
        }
        contents.changes.push_back(std::move(change));
    }
    void Damage() {
        if (!inDamage) ++contents.unreadable;
        inDamage = true;
    }
};

void ReadTextLines(std::string_view text, Reading& reading) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A line without its end was cut by a kill in the middle of a write.
        std::optional<Change> change;
        if (end != std::string_view::npos) {
            std::string_view line = text.substr(0, end);
            // The writer escaped every carriage return: this one is of an
            // editor that made the line ends CRLF.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            change = ChangeOfTextLine(line);
        }
        if (change) {
            reading.Take(std::move(*change));
        } else {
            // Text lines are counted one by one, not as stretches; an empty line counts too.
            ++reading.contents.unreadable;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The change of the record at the start of `bytes`, and its size; nullopt
// when no whole record with a holding checksum starts there.
std::optional<Change> RecordAt(std::string_view bytes, std::size_t& size) {
    if (bytes.size() < kHeaderSize || bytes[0] != kMarker[0] || bytes[1] != kMarker[1]) {
        return std::nullopt;
    }
    const std::uint32_t length = Uint32At(bytes, 2);
    // The size check above keeps this subtraction from wrapping, and the comparison keeps a length
    // that runs past the end from being read.
    if (length == 0 || length > bytes.size() - kHeaderSize) return std::nullopt;
    const std::string_view payload = bytes.substr(kHeaderSize, length);
    if (Crc32(payload, Crc32(bytes.substr(2, 4))) != Uint32At(bytes, 6)) return std::nullopt;
    // Set once the checksum holds, even if the payload then proves unreadable: ReadJournalBytes
    // tells by it whether to pass over the whole record or to search for a marker.
    size = kHeaderSize + length;
    return ChangeOfPayload(payload);
}

}  // namespace

std::string JournalRecord(const Change& change) {
    const std::string payload = Payload(change);
    // Built apart from the record because the checksum covers these four bytes before the payload.
    std::string length;
    AppendUint32(length, static_cast<std::uint32_t>(payload.size()));
    std::string record(kMarker, sizeof kMarker);
    record += length;
    AppendUint32(record, Crc32(payload, Crc32(length)));
    record += payload;
    return record;
}

JournalContents ReadJournalBytes(std::string_view bytes) {
    Reading reading;
    // Without a marker this is npos: everything is read as text lines and the loop below does not
    // run.
    std::size_t at = bytes.find(kMarker[0]);
    ReadTextLines(bytes.substr(0, at), reading);
    while (at < bytes.size()) {
        std::size_t size = 0;
        if (std::optional<Change> change = RecordAt(bytes.substr(at), size)) {
            reading.Take(std::move(*change));
            at += size;
            continue;
        }
        // Torn or damaged: what follows, up to the next record that holds,
        // is skipped (a record that holds but says nothing readable, too).
        reading.Damage();
        // The search starts one byte further on, so each turn advances even when a false marker is
        // found.
        at = size > 0 ? at + size : bytes.find(kMarker[0], at + 1);
    }
    return std::move(reading.contents);
}

JournalContents ReadJournal(const std::string& path) {
    std::string bytes;
    if (platform::Files().ReadFile(path, bytes) != platform::FileStatus::kOk) return {};
    return ReadJournalBytes(bytes);
}

Journal::Journal() : Journal(std::make_unique<platform::PlatformAppendFile>()) {}

Journal::Journal(std::unique_ptr<platform::AppendFile> file) : file_(std::move(file)) {}

bool Journal::Open(const std::string& path) {
    std::uint64_t size = 0;
    open_ = file_->Open(path, size);
    // What the file already holds counts as whole. A torn record at its end stays there, and the
    // reader passes over it.
    end_ = open_ ? size : 0;
    tornTail_ = false;
    return open_;
}

bool Journal::Append(const Change& change) { return AppendRecords(JournalRecord(change)); }

bool Journal::Append(const std::vector<const Change*>& changes) {
    std::string records;
    // The records go out as one block, so after a failed write or flush the next append cuts off
    // the whole batch, not just its last record.
    for (const Change* change : changes) records += JournalRecord(*change);
    return AppendRecords(records);
}

bool Journal::AppendRecords(std::string_view records) {
    if (!open_) return false;
    if (records.empty()) return true;
    // If end_ is 100 and a failed append left the file at 130 bytes, it is cut back to 100 first.
    // Should the cut fail, the flag stays set and the next call tries again.
    if (tornTail_) {
        if (!file_->Truncate(end_)) return false;
        tornTail_ = false;
    }
    // Until the flush returns, the records may be in the file in part.
    tornTail_ = true;
    if (!file_->Append(records) || !file_->Flush()) return false;
    tornTail_ = false;
    end_ += records.size();
    return true;
}

bool Journal::Clear() {
    if (!open_) return false;
    if (!file_->Truncate(0)) return false;
    // The file is already empty here, so the bookkeeping follows at once and holds even if the
    // flush fails.
    end_ = 0;
    tornTail_ = false;
    return file_->Flush();
}

}  // namespace kerbo::store
