#include "platform/ini.h"

#include <cerrno>
#include <deque>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/files.h"

namespace kerbo::platform {
namespace {

// Names and values are GBK: a lead byte 0x81-0xFE takes the next byte with
// it, and that trail byte may look like an ASCII letter or ']'.
bool IsGbkLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare without regard to ASCII case; a double-byte character
// compares as it is. Names are trimmed before they reach the index.
struct NameHash {
    std::size_t operator()(std::string_view name) const {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (std::size_t i = 0; i < name.size(); ++i) {
            const bool pair = IsGbkLeadByte(name[i]) && i + 1 < name.size();
            hash = (hash ^ static_cast<unsigned char>(pair ? name[i] : FoldAscii(name[i]))) *
                   1099511628211ull;
            if (pair) hash = (hash ^ static_cast<unsigned char>(name[++i])) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const {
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
};

// Name -> position; the views point into the document's own text or its
// stored names, which outlive the index. The first of duplicates wins.
using NameIndex = std::unordered_map<std::string_view, std::uint32_t, NameHash, NameEqual>;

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

// find_first_of("\r\n") tests every byte against the set with memchr: far
// too slow for start-up over thousands of files.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') return i;
    }
    return std::string_view::npos;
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
    std::string_view original;  // into Document::source
    std::string replaced;       // the text once Set changed or added the line
    bool isReplaced = false;
    LineEnd end = LineEnd::kStyle;
    std::uint32_t valueStart = 0;  // just past the '=' of a key line

    std::string_view text() const { return isReplaced ? std::string_view(replaced) : original; }
    void Replace(std::string text) {
        replaced = std::move(text);
        isReplaced = true;
    }
};

struct Section {
    Line header;  // unused for the lines before the first header
    std::vector<Line> body;
    // New keys go here: after the section's last line that is neither blank
    // nor a comment. Every indexed key lies before it, so inserting never
    // moves an indexed line.
    std::size_t insertAt = 0;
    NameIndex keys;  // -> body index
};

enum class LineKind { kBlank, kComment, kHeader, kKey, kOther };

struct Classified {
    LineKind kind = LineKind::kOther;
    std::string_view name;  // header or key name, trimmed
    std::uint32_t valueStart = 0;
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
    return {LineKind::kKey, Trim(text.substr(0, equals)), static_cast<std::uint32_t>(equals + 1)};
}

}  // namespace

struct IniFile::Document {
    std::string source;
    // sections[0] holds the lines before the first header: they belong to no
    // section and are never found.
    std::vector<Section> sections = std::vector<Section>(1);
    NameIndex sectionIndex;  // -> index in sections
    std::deque<std::string> addedNames;  // names Set added, at stable addresses
    std::string_view style = "\r\n";  // new files: CRLF, as the Windows server writes them
    bool existed = false;
    bool readFailed = false;

    void ParseSource();
    void AddLine(std::string_view text, LineEnd end);
    const Line* FindKeyLine(std::string_view section, std::string_view key) const;
    // The value as the platform reads it; a view into the line.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
    std::string_view StoreName(std::string_view name) { return addedNames.emplace_back(Trim(name)); }
};

void IniFile::Document::AddLine(std::string_view text, LineEnd end) {
    const Classified line = Classify(text);
    if (line.kind == LineKind::kHeader) {
        Section& section = sections.emplace_back();
        section.header.original = text;
        section.header.end = end;
        sectionIndex.try_emplace(line.name, static_cast<std::uint32_t>(sections.size() - 1));
        return;
    }
    Section& section = sections.back();
    const auto index = static_cast<std::uint32_t>(section.body.size());
    Line& added = section.body.emplace_back();
    added.original = text;
    added.end = end;
    if (line.kind == LineKind::kBlank || line.kind == LineKind::kComment) return;
    section.insertAt = index + 1;
    if (line.kind == LineKind::kKey) {
        added.valueStart = line.valueStart;
        section.keys.try_emplace(line.name, index);
    }
}

void IniFile::Document::ParseSource() {
    const std::string_view text = source;
    bool styleSeen = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = FindLineEnd(text, start);
        if (stop == std::string_view::npos) {
            AddLine(text.substr(start), LineEnd::kNone);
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
        AddLine(text.substr(start, stop - start), end);
        start = next;
    }
}

const Line* IniFile::Document::FindKeyLine(std::string_view section, std::string_view key) const {
    const auto found = sectionIndex.find(Trim(section));
    if (found == sectionIndex.end()) return nullptr;
    const Section& owner = sections[found->second];
    const auto line = owner.keys.find(Trim(key));
    return line == owner.keys.end() ? nullptr : &owner.body[line->second];
}

std::optional<std::string_view> IniFile::Document::FindValue(std::string_view section,
                                                             std::string_view key) const {
    const Line* line = FindKeyLine(section, key);
    if (line == nullptr) return std::nullopt;
    return StripQuotes(Trim(line->text().substr(line->valueStart)));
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
    if (ReadWholeFile(path, document.source)) {
        document.existed = true;
        document.ParseSource();
        return file;
    }
    document.source.clear();
    struct stat info {};
    document.readFailed = lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
    return file;
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile file;
    file.document_->source.assign(text);
    file.document_->existed = true;
    file.document_->ParseSource();
    return file;
}

bool IniFile::existed() const { return document_ && document_->existed; }
bool IniFile::readFailed() const { return document_ && document_->readFailed; }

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

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!document_) document_ = std::make_unique<Document>();
    Document& document = *document_;
    std::string safeValue(value);
    for (char& c : safeValue) {
        if (c == '\r' || c == '\n') c = ' ';
    }

    auto found = document.sectionIndex.find(Trim(section));
    if (found == document.sectionIndex.end()) {
        Section& added = document.sections.emplace_back();
        added.header.Replace(Concat({"[", section, "]"}));
        found = document.sectionIndex
                    .emplace(document.StoreName(section),
                             static_cast<std::uint32_t>(document.sections.size() - 1))
                    .first;
    }
    Section& owner = document.sections[found->second];

    const auto existing = owner.keys.find(Trim(key));
    if (existing != owner.keys.end()) {
        Line& line = owner.body[existing->second];
        const std::string_view text = line.text();
        if (text.substr(line.valueStart) == safeValue) return;
        std::string updated(text.substr(0, line.valueStart));
        updated += safeValue;
        line.Replace(std::move(updated));
        return;
    }

    Line added;
    added.Replace(Concat({key, "=", safeValue}));
    added.valueStart = static_cast<std::uint32_t>(key.size() + 1);
    const std::size_t index = owner.insertAt;
    owner.body.insert(owner.body.begin() + static_cast<std::ptrdiff_t>(index), std::move(added));
    owner.keys.emplace(document.StoreName(key), static_cast<std::uint32_t>(index));
    owner.insertAt = index + 1;
}

void IniFile::SetInt(std::string_view section, std::string_view key, std::int32_t value) {
    Set(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
    std::string text;
    if (!document_) return text;
    const Document& document = *document_;
    text.reserve(document.source.size() + document.source.size() / 8 + 64);
    bool lastUnterminated = false;
    const auto append = [&](const Line& line) {
        text += line.text();
        text += LineEndText(line.end, document.style);
        lastUnterminated = line.end == LineEnd::kNone;
    };
    for (std::size_t i = 0; i < document.sections.size(); ++i) {
        const Section& section = document.sections[i];
        if (i > 0) append(section.header);
        for (const Line& line : section.body) append(line);
    }
    // The file's own last line keeps its missing line end while it stays last.
    if (lastUnterminated) text.resize(text.size() - document.style.size());
    return text;
}

bool IniFile::Save(const std::string& path) const {
    if (readFailed()) return false;
    return ReplaceFileAtomically(path, Text());
}

}  // namespace kerbo::platform
