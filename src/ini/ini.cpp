#include "ini/ini.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ini/code_page.h"
#include "ini/gbk.h"
#include "platform/file_system.h"

namespace kerbo::ini {
namespace {

// Positions are 32-bit: a document holds less than 4 GiB of text.
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr std::size_t kMaxSource = kNoIndex - 1;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Names and values are GBK: as in the platform's reader, a lead byte takes
// the next byte with it, whatever it is; that trail byte may look like an
// ASCII letter or ']'.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to ASCII case; a double-byte character
// compares as it is.
std::uint32_t HashName(std::string_view name, std::uint32_t owner) {
    std::uint64_t hash = (14695981039346656037ull ^ owner) * 1099511628211ull;  // FNV-1a
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool pair = IsGbkLeadByte(name[i]) && i + 1 < name.size();
        hash = (hash ^ static_cast<unsigned char>(pair ? name[i] : FoldAscii(name[i]))) *
               1099511628211ull;
        if (pair) hash = (hash ^ static_cast<unsigned char>(name[++i])) * 1099511628211ull;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (IsGbkLeadByte(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Names to positions in an open-addressing table of 32-bit hashes and
// positions: indexing a file costs no allocation per key. The table keeps no
// names; the caller's `matches` compares the name at a position.
class NameTable {
public:
    void Reserve(std::size_t entries) {
        std::size_t capacity = 16;
        while (capacity < entries * 2) capacity *= 2;
        if (capacity > slots_.size()) Rehash(capacity);
    }

    template <typename Matches>
    std::uint32_t Find(std::uint32_t hash, const Matches& matches) const {
        if (slots_.empty()) return kNoIndex;
        return slots_[Probe(hash, matches)].target;
    }

    // The first of duplicate names wins: false (and no change) when the
    // name is there already.
    template <typename Matches>
    bool Add(std::uint32_t hash, std::uint32_t target, const Matches& matches) {
        if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        Slot& slot = slots_[Probe(hash, matches)];
        if (slot.target != kNoIndex) return false;
        slot = {hash, target};
        ++count_;
        return true;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t target = kNoIndex;  // kNoIndex: empty
    };

    // The slot holding the name, or the empty slot where it would go (the
    // table is never more than half full).
    template <typename Matches>
    std::size_t Probe(std::uint32_t hash, const Matches& matches) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.target == kNoIndex) return i;
            if (slot.hash == hash && matches(slot.target)) return i;
        }
    }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        const std::size_t mask = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.target == kNoIndex) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].target != kNoIndex) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// Position of the ']' that closes a header starting at text[0] == '[', or npos.
std::size_t FindHeaderEnd(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (IsGbkLeadByte(text[i]) && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == ']') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The longest prefix of at most `limit` bytes that does not split a
// double-byte character, as the platform fills a text buffer.
std::size_t CutLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step = IsGbkLeadByte(text[length]) && length + 1 < text.size() ? 2 : 1;
        if (length + step > limit) break;
        length += step;
    }
    return length;
}

// (operator+ on strings trips a false -Wrestrict in GCC 12 at -O2.)
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string joined;
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    joined.reserve(size);
    for (std::string_view part : parts) joined.append(part);
    return joined;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

enum class LineEnd : unsigned char {
    kNone,   // the file's last line, without a line end
    kStyle,  // a line we added: the document's style
    kCrLf,
    kLf,
    kCr,
};

std::string_view LineEndText(LineEnd end, std::string_view style) {
    switch (end) {
        case LineEnd::kCrLf:
            return "\r\n";
        case LineEnd::kLf:
            return "\n";
        case LineEnd::kCr:
            return "\r";
        case LineEnd::kNone:
        case LineEnd::kStyle:
            break;
    }
    return style;
}

struct Line {
    std::uint32_t offset = 0;  // the line as read: source[offset, offset + length)
    std::uint32_t length = 0;
    std::uint32_t replacement = kNoIndex;  // its text in Document::replacements once Set wrote it
    std::uint32_t valueStart = 0;          // just past the '=' of a key line
    std::uint32_t section = 0;
    LineEnd end = LineEnd::kStyle;
};

// A section's lines in the file order: the header, then lines[first,
// insertAt), the keys Set added, lines[insertAt, end). New keys go after the
// section's last line that is neither blank nor a comment.
struct Section {
    std::string_view name;            // trimmed, into the header's text
    std::uint32_t header = kNoIndex;  // kNoIndex: the lines before the first header
    std::uint32_t first = 0;
    std::uint32_t insertAt = 0;
    std::uint32_t end = 0;
    std::vector<std::uint32_t> added;
    // A section's keys are hashed only once it has had a few lookups: a
    // reader that walks it in order, or asks for a key or two, never pays
    // for hashing every name.
    bool keysIndexed = false;
    std::uint32_t lookups = 0;
};

constexpr std::uint32_t kLinearLookups = 8;

enum class LineKind { kBlank, kComment, kHeader, kKey, kOther };

struct Classified {
    LineKind kind = LineKind::kOther;
    std::string_view name;  // header or key name, trimmed
    std::size_t valueStart = 0;
};

Classified Classify(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty()) return {LineKind::kBlank, {}, 0};
    if (trimmed.front() == ';') return {LineKind::kComment, {}, 0};
    if (trimmed.front() == '[') {
        const std::size_t close = FindHeaderEnd(trimmed);
        if (close != std::string_view::npos) {
            return {LineKind::kHeader, Trim(trimmed.substr(1, close - 1)), 0};
        }
    }
    // '=' never occurs inside a double-byte character.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {LineKind::kOther, {}, 0};
    return {LineKind::kKey, Trim(text.substr(0, equals)), equals + 1};
}

// Finds the next '\r' or '\n' with memchr (find_first_of tests every byte
// against the set, far too slow for a start-up over thousands of files).
class LineEndFinder {
public:
    explicit LineEndFinder(std::string_view text)
        : text_(text), nextLf_(Search('\n', 0)), nextCr_(Search('\r', 0)) {}
    std::size_t Next(std::size_t from) {
        if (nextLf_ < from) nextLf_ = Search('\n', from);
        if (nextCr_ < from) nextCr_ = Search('\r', from);
        return std::min(nextLf_, nextCr_);
    }

private:
    std::size_t Search(char c, std::size_t from) const {
        const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                     : std::string_view::npos;
    }
    std::string_view text_;
    std::size_t nextLf_;
    std::size_t nextCr_;
};

}  // namespace

struct IniFile::Document {
    std::string source;
    std::vector<Line> lines;  // as read, then the lines Set added
    // sections[0] holds the lines before the first header: they belong to no
    // section and are never found.
    mutable std::vector<Section> sections = std::vector<Section>(1);
    NameTable sectionNames;      // -> index in sections
    mutable NameTable keyNames;  // -> index in lines, of the indexed sections
    // Texts of the lines Set wrote; a deque, so that a section's name stays
    // where its header's text is.
    std::deque<std::string> replacements;
    std::string_view style = "\r\n";  // new files: CRLF, as the Windows server writes them
    bool existed = false;
    bool readFailed = false;
    // The file began with a UTF-8 byte-order mark: held in GBK (when its
    // text converts) and written back in UTF-8 behind the mark.
    bool byteOrderMark = false;
    std::uint32_t repeatedMarks = 0;  // marks after the first, kept for Text
    bool utf8 = false;
    bool changed = false;  // Set changed or added a line

    // The file text of the lines; with `lineStarts`, where each line starts
    // in it (indexed as `lines`).
    std::string Text(std::vector<std::uint32_t>* lineStarts) const;
    std::string_view TextOf(const Line& line) const {
        if (line.replacement != kNoIndex) return replacements[line.replacement];
        return std::string_view(source).substr(line.offset, line.length);
    }
    // The key name as a reader of the file sees it.
    std::string_view KeyNameOf(const Line& line) const {
        return Trim(TextOf(line).substr(0, line.valueStart - 1));
    }
    void Replace(Line& line, std::string text) {
        if (line.replacement == kNoIndex) {
            line.replacement = static_cast<std::uint32_t>(replacements.size());
            replacements.push_back(std::move(text));
        } else {
            replacements[line.replacement] = std::move(text);
        }
    }
    std::uint32_t AddLine(std::string text, std::uint32_t section) {
        const auto index = static_cast<std::uint32_t>(lines.size());
        Line& line = lines.emplace_back();
        line.section = section;
        Replace(line, std::move(text));
        return index;
    }

    std::uint32_t FindSection(std::string_view name) const {
        return sectionNames.Find(HashName(name, kNoIndex), [&](std::uint32_t index) {
            return SameName(sections[index].name, name);
        });
    }
    void IndexSection(std::uint32_t index) {
        const std::string_view name = sections[index].name;
        sectionNames.Add(HashName(name, kNoIndex), index,
                         [&](std::uint32_t other) { return SameName(sections[other].name, name); });
    }
    // The section's key lines in file order, then the keys Set added.
    template <typename Visit>
    void ForEachKeyLine(const Section& owner, const Visit& visit) const {
        for (std::uint32_t i = owner.first; i < owner.end; ++i) {
            if (lines[i].valueStart != 0 && !visit(i)) return;
        }
        for (std::uint32_t i : owner.added) {
            if (!visit(i)) return;
        }
    }
    std::uint32_t FindKey(std::uint32_t section, std::string_view name) const {
        Section& owner = sections[section];
        if (!owner.keysIndexed && ++owner.lookups <= kLinearLookups) {
            std::uint32_t found = kNoIndex;
            ForEachKeyLine(owner, [&](std::uint32_t i) {
                if (SameName(KeyNameOf(lines[i]), name)) found = i;
                return found == kNoIndex;
            });
            return found;
        }
        if (!owner.keysIndexed) {
            owner.keysIndexed = true;
            keyNames.Reserve(owner.end - owner.first + owner.added.size());
            ForEachKeyLine(owner, [&](std::uint32_t i) {
                IndexKey(i);
                return true;
            });
        }
        return keyNames.Find(HashName(name, section), [&](std::uint32_t index) {
            return lines[index].section == section && SameName(KeyNameOf(lines[index]), name);
        });
    }
    void IndexKey(std::uint32_t index) const {
        const std::uint32_t section = lines[index].section;
        const std::string_view name = KeyNameOf(lines[index]);
        keyNames.Add(HashName(name, section), index, [&](std::uint32_t other) {
            return lines[other].section == section && SameName(KeyNameOf(lines[other]), name);
        });
    }

    bool ParseSource();
    void SplitLines();
    void IndexLine(std::uint32_t index);
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
};

void IniFile::Document::SplitLines() {
    const std::string_view text = source;
    LineEndFinder finder(text);
    bool styleSeen = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = finder.Next(start);
        if (stop == std::string_view::npos) {
            lines.push_back({static_cast<std::uint32_t>(start),
                             static_cast<std::uint32_t>(text.size() - start), kNoIndex, 0, 0,
                             LineEnd::kNone});
            break;
        }
        LineEnd end = LineEnd::kLf;
        std::size_t next = stop + 1;
        if (text[stop] == '\r') {
            end = LineEnd::kCr;
            if (next < text.size() && text[next] == '\n') {
                end = LineEnd::kCrLf;
                ++next;
            }
        }
        if (!styleSeen) {
            style = LineEndText(end, style);
            styleSeen = true;
        }
        lines.push_back({static_cast<std::uint32_t>(start),
                         static_cast<std::uint32_t>(stop - start), kNoIndex, 0, 0, end});
        start = next;
    }
}

void IniFile::Document::IndexLine(std::uint32_t index) {
    Line& line = lines[index];
    const Classified found = Classify(TextOf(line));
    if (found.kind == LineKind::kHeader) {
        const auto section = static_cast<std::uint32_t>(sections.size());
        line.section = section;
        sections.push_back({found.name, index, index + 1, index + 1, index + 1, {}});
        IndexSection(section);
        return;
    }
    Section& section = sections.back();
    line.section = static_cast<std::uint32_t>(sections.size() - 1);
    section.end = index + 1;
    if (found.kind == LineKind::kBlank || found.kind == LineKind::kComment) return;
    section.insertAt = index + 1;
    if (found.kind == LineKind::kKey) {
        line.valueStart = static_cast<std::uint32_t>(found.valueStart);
    }
}

// False for a text too large for 32-bit positions; the document stays empty.
bool IniFile::Document::ParseSource() {
    if (source.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        // As the platform's reader: the mark is skipped and the text read
        // in the server's code page. Text that does not convert is read as
        // it is.
        byteOrderMark = true;
        source.erase(0, kByteOrderMark.size());
        // A mark repeated (an editor added one more) is skipped with it: text
        // held as read must never begin with a mark of its own, or a writer
        // could not write it so that it reads back as held.
        while (source.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
            ++repeatedMarks;
            source.erase(0, kByteOrderMark.size());
        }
        std::string converted;
        utf8 = Utf8ToGbk(source, converted);
        if (utf8) source = std::move(converted);
    }
    if (source.size() > kMaxSource) {
        source.clear();
        return false;
    }
    SplitLines();
    for (std::uint32_t i = 0; i < lines.size(); ++i) IndexLine(i);
    return true;
}

std::optional<std::string_view> IniFile::Document::FindValue(std::string_view section,
                                                             std::string_view key) const {
    const std::uint32_t owner = FindSection(Trim(section));
    if (owner == kNoIndex) return std::nullopt;
    const std::uint32_t index = FindKey(owner, Trim(key));
    if (index == kNoIndex) return std::nullopt;
    const Line& line = lines[index];
    return StripQuotes(Trim(TextOf(line).substr(line.valueStart)));
}

std::int32_t ParseProfileInt(std::string_view text) {
    // The platform's reader sees a C string.
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        const char prefix = text[i + 1];
        if (prefix == 'x' || prefix == 'o' || prefix == 'b') {
            base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
            i += 2;
        }
    }
    std::uint32_t total = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 36;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'z') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'Z') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        }
        if (digit >= base) break;
        total = total * base + digit;  // wraps to 32 bits, as the platform's does
    }
    if (negative) total = 0u - total;
    return static_cast<std::int32_t>(total);
}

IniFile::IniFile() : document_(std::make_unique<Document>()) {}
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;
IniFile::~IniFile() = default;

IniFile IniFile::Load(const std::string& path) {
    IniFile file;
    Document& document = *file.document_;
    const platform::FileStatus status = platform::Files().ReadFile(path, document.source);
    if (status == platform::FileStatus::kOk) {
        document.existed = document.ParseSource();
        document.readFailed = !document.existed;
        if (document.readFailed) platform::NoteFileFailure("File too large");
        return file;
    }
    document.readFailed = status == platform::FileStatus::kError;
    return file;
}

IniFile IniFile::Parse(std::string_view text) { return ParseOwned(std::string(text)); }

IniFile IniFile::ParseOwned(std::string text) {
    IniFile file;
    Document& document = *file.document_;
    document.source = std::move(text);
    document.existed = document.ParseSource();
    document.readFailed = !document.existed;
    return file;
}

std::vector<IniFile::KeyValue> IniFile::SectionKeys(std::string_view section) const {
    std::vector<KeyValue> keys;
    if (!document_) return keys;
    const Document& document = *document_;
    const std::uint32_t owner = document.FindSection(Trim(section));
    if (owner == kNoIndex) return keys;
    const Section& found = document.sections[owner];
    keys.reserve(found.end - found.first + found.added.size());
    document.ForEachKeyLine(found, [&](std::uint32_t i) {
        const Line& line = document.lines[i];
        keys.push_back({document.KeyNameOf(line),
                        StripQuotes(Trim(document.TextOf(line).substr(line.valueStart)))});
        return true;
    });
    return keys;
}

bool IniFile::existed() const { return document_ && document_->existed; }
bool IniFile::readFailed() const { return document_ && document_->readFailed; }

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    if (!document_) return names;
    for (std::size_t i = 1; i < document_->sections.size(); ++i) {
        names.emplace_back(document_->sections[i].name);
    }
    return names;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    if (!document_) return std::nullopt;
    const std::optional<std::string_view> value = document_->FindValue(section, key);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback, std::size_t bufferSize) const {
    std::string_view value = fallback;
    if (document_) value = document_->FindValue(section, key).value_or(fallback);
    const std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
    return std::string(value.substr(0, CutLength(value, limit)));
}

std::int32_t IniFile::GetInt(std::string_view section, std::string_view key,
                             std::int32_t fallback) const {
    if (!document_) return fallback;
    const std::optional<std::string_view> value = document_->FindValue(section, key);
    return value ? ParseProfileInt(*value) : fallback;
}

std::string_view WrittenValue(std::string_view value, std::string& storage) {
    std::string_view safeValue = value;
    if (!value.empty() && (std::memchr(value.data(), '\r', value.size()) ||
                           std::memchr(value.data(), '\n', value.size()))) {
        storage.assign(value);
        std::replace(storage.begin(), storage.end(), '\r', ' ');
        std::replace(storage.begin(), storage.end(), '\n', ' ');
        safeValue = storage;
    }
    if (Trim(safeValue).size() != safeValue.size() ||
        StripQuotes(safeValue).size() != safeValue.size()) {
        storage = Concat({"\"", safeValue, "\""});
        safeValue = storage;
    }
    return safeValue;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    SetKey(section, key, value);
}

IniFile::KeyHandle IniFile::SetKey(std::string_view section, std::string_view key,
                                   std::string_view value) {
    if (!document_) document_ = std::make_unique<Document>();
    Document& document = *document_;
    std::string storage;
    const std::string_view safeValue = WrittenValue(value, storage);

    std::uint32_t owner = document.FindSection(Trim(section));
    if (owner == kNoIndex) {
        owner = static_cast<std::uint32_t>(document.sections.size());
        const std::uint32_t header = document.AddLine(Concat({"[", section, "]"}), owner);
        const std::string_view text = document.TextOf(document.lines[header]);
        document.sections.push_back({Trim(text.substr(1, text.size() - 2)), header, 0, 0, 0, {}});
        document.IndexSection(owner);
    }

    const std::uint32_t existing = document.FindKey(owner, Trim(key));
    if (existing != kNoIndex) {
        SetAt(existing, value);
        return existing;
    }

    const std::uint32_t added = document.AddLine(Concat({key, "=", safeValue}), owner);
    Line& line = document.lines[added];
    line.valueStart = static_cast<std::uint32_t>(document.TextOf(line).find('=') + 1);
    document.sections[owner].added.push_back(added);
    document.changed = true;
    if (document.sections[owner].keysIndexed) document.IndexKey(added);
    return added;
}

void IniFile::SetAt(KeyHandle handle, std::string_view value) {
    Document& document = *document_;
    std::string storage;
    const std::string_view safeValue = WrittenValue(value, storage);
    Line& line = document.lines[handle];
    const std::string_view text = document.TextOf(line);
    if (text.substr(line.valueStart) == safeValue) return;
    document.Replace(line, Concat({text.substr(0, line.valueStart), safeValue}));
    document.changed = true;
}

void IniFile::SetInt(std::string_view section, std::string_view key, std::int32_t value) {
    Set(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
    if (!document_) return {};
    return document_->Text(nullptr);
}

bool IniFile::TextWithValueSpans(const std::vector<KeyHandle>& keys, std::string& text,
                                 std::vector<ValueSpan>& spans) const {
    if (!document_) return false;
    const Document& document = *document_;
    if (document.byteOrderMark) return false;
    std::vector<std::uint32_t> lineStarts(document.lines.size());
    text = document.Text(&lineStarts);
    spans.clear();
    spans.reserve(keys.size());
    for (const KeyHandle key : keys) {
        const Line& line = document.lines[key];
        spans.push_back(
            {lineStarts[key] + line.valueStart,
             static_cast<std::uint32_t>(document.TextOf(line).size()) - line.valueStart});
    }
    return true;
}

std::string IniFile::Document::Text(std::vector<std::uint32_t>* lineStarts) const {
    const Document& document = *this;
    std::string text;
    text.reserve(document.source.size() + document.source.size() / 8 + 64);
    bool lastUnterminated = false;
    const auto append = [&](std::size_t index) {
        const Line& line = document.lines[index];
        if (lineStarts != nullptr) (*lineStarts)[index] = static_cast<std::uint32_t>(text.size());
        text += document.TextOf(line);
        text += LineEndText(line.end, document.style);
        lastUnterminated = line.end == LineEnd::kNone;
    };
    for (const Section& section : document.sections) {
        if (section.header != kNoIndex) append(section.header);
        for (std::size_t i = section.first; i < section.insertAt; ++i) append(i);
        for (std::uint32_t index : section.added) append(index);
        for (std::size_t i = section.insertAt; i < section.end; ++i) append(i);
    }
    // The file's own last line keeps its missing line end while it stays last.
    if (lastUnterminated) text.resize(text.size() - document.style.size());
    if (!document.byteOrderMark) return text;
    // An untouched document keeps every mark it had.
    std::string marks(kByteOrderMark);
    for (std::uint32_t i = 0; !document.changed && i < document.repeatedMarks; ++i) {
        marks += kByteOrderMark;
    }
    std::string converted;
    if (document.utf8 && GbkToUtf8(text, converted)) return Concat({marks, converted});
    // Text held as it was read (it was no UTF-8), or that no longer converts:
    // once changed it goes without the mark, so that the next reader takes
    // it as we did, and never converts what we wrote in GBK.
    if (document.changed) return text;
    return Concat({marks, text});
}

bool IniFile::Save(const std::string& path) const {
    if (readFailed()) return false;
    return platform::Files().ReplaceFile(path, Text()) == platform::FileStatus::kOk;
}

}  // namespace kerbo::ini
