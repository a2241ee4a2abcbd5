#include "data/track_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "data/ini_lists.h"
#include "data/list_fields.h"
#include "data/numbered_lines.h"
#include "data/settings.h"
#include "data/track_file.h"
#include "data/track_key_reading.h"
#include "data/track_keys.h"
#include "data/track_rejections.h"
#include "data/track_values.h"
#include "ini/gbk.h"
#include "ini/ini.h"
#include "platform/file_system.h"
#include "platform/number_text.h"

namespace kerbo::data {
namespace {

// The INI store's reading rules (ini/ini.h), for the keys of a track file.

constexpr std::size_t kValueLimit = 1023;  // what a 1024-byte buffer holds
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The INI store holds less than 4 GiB; a larger text is left to it.
constexpr std::uint64_t kLargestText = 0xFFFFFFFEu;
// A numbered key's number has at most 10 digits.
constexpr int kNumberDigits = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
constexpr char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Between(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value as a 1024-byte buffer receives it: never half a double-byte
// character.
std::string_view CutToBuffer(std::string_view value) {
    if (value.size() <= kValueLimit) return value;
    std::size_t length = 0;
    while (length < value.size()) {
        const std::size_t step =
            ini::IsGbkLeadByte(value[length]) && length + 1 < value.size() ? 2 : 1;
        if (length + step > kValueLimit) break;
        length += step;
    }
    return value.substr(0, length);
}

// `known` is ASCII: a double-byte character in `name` never matches it.
bool SameName(std::string_view name, std::string_view known) {
    if (name.size() != known.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (FoldAscii(name[i]) != FoldAscii(known[i])) return false;
    }
    return true;
}

const char* SkipBlanks(const char* at, const char* end) {
    while (at != end && IsBlank(*at)) ++at;
    return at;
}

// The first '\r' or '\n' from `at`, or the end.
const char* LineEnd(const char* at, const char* end) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(at, '\r', static_cast<std::size_t>(limit - at));
    return cr ? static_cast<const char*>(cr) : limit;
}

const char* NextLine(const char* lineEnd, const char* end) {
    if (lineEnd == end) return end;
    if (*lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n') return lineEnd + 2;
    return lineEnd + 1;
}

// The ']' closing a header whose '[' is at `at`, within the trimmed line; a
// double-byte character's trail byte never closes it.
const char* HeaderEnd(const char* at, const char* end) {
    for (const char* p = at + 1; p < end; ++p) {
        if (ini::IsGbkLeadByte(*p) && p + 1 < end) {
            ++p;
        } else if (*p == ']') {
            return p;
        }
    }
    return nullptr;
}

// The table's sections, each once in its order, numbered from 1; 0 stands
// for the lines before the first header, a section we do not read and a
// repeat of one we read.
using Section = unsigned;
struct SectionNames {
    std::string_view names[kTrackKeyCount + 1];
    Section count = 1;
};
constexpr SectionNames kSections = [] {
    SectionNames sections;
    for (const TrackKey& key : kTrackKeys) {
        Section found = 1;
        while (found < sections.count && sections.names[found] != key.section) ++found;
        if (found == sections.count) sections.names[sections.count++] = key.section;
    }
    return sections;
}();
// The sections seen are bits of a word.
static_assert(kSections.count <= 32);

constexpr Section SectionNumber(std::string_view name) {
    for (Section i = 1; i < kSections.count; ++i) {
        if (kSections.names[i] == name) return i;
    }
    return 0;
}
constexpr std::array<Section, kTrackKeyCount> kKeySections = [] {
    std::array<Section, kTrackKeyCount> sections{};
    for (const TrackKey& key : kTrackKeys) sections[KeyIndex(key)] = SectionNumber(key.section);
    return sections;
}();

constexpr const TrackKey& KeyOfKind(TrackKeyKind kind) {
    for (const TrackKey& key : kTrackKeys) {
        if (key.kind == kind) return key;
    }
    throw "no key of this kind";
}
// The sections of numbered keys: the lines of the lists and the top list's
// places.
constexpr const TrackKey& kCheckpointKey = KeyOfKind(TrackKeyKind::kCheckpoints);
constexpr const TrackKey& kObjectKey = KeyOfKind(TrackKeyKind::kObjects);
constexpr Section kCheckpointSection = kKeySections[KeyIndex(kCheckpointKey)];
constexpr Section kObjectSection = kKeySections[KeyIndex(kObjectKey)];
constexpr Section kTopSection = kKeySections[KeyIndex(KeyOfKind(TrackKeyKind::kTopList))];

// What the pass found: the first of each key, values trimmed and unquoted
// but not yet cut to the buffer.
struct ScannedValues {
    std::optional<std::string_view> named[kTrackKeyCount];  // by KeyIndex
    std::optional<std::string_view> top[kTopListSize];
    NumberedLines<Checkpoint> checkpoints;
    NumberedLines<TrackObject> objects;
};

struct ScanState {
    const char* end = nullptr;
    // A number beyond the text's size is never read (ReadTrackText's bound).
    std::uint64_t numberBound = 0;
    Section section = 0;
    unsigned seenSections = 0;  // bit per Section: the first of a name wins
};

// A list value's fields: field i is [starts[i], ends[i]).
template <int kCount>
struct ListFields {
    static constexpr int kFields = kCount;
    const char* starts[kCount] = {};
    const char* ends[kCount] = {};
    const char* readable = nullptr;
    float Float(int i) const { return FloatField(starts[i], ends[i], readable); }
    std::int32_t Int(int i) const { return IntField(starts[i], ends[i], readable); }
};

void ReadCheckpoint(const ListFields<4>& f, Checkpoint& c) {
    c = {f.Float(0), f.Float(1), f.Float(2), f.Float(3)};
}

void ReadObject(const ListFields<8>& f, TrackObject& o) {
    o = {f.Int(0),   f.Float(1), f.Float(2), f.Float(3),
         f.Float(4), f.Float(5), f.Float(6), f.Float(7)};
}

// The fast reading of a list as the writers write it, field after field in
// one go: each field a number of the writers' form (list_words) that ends
// at a ',', the last at a ',' or the end of its line. Such a number holds
// no ',' and no line end, so the fields are exactly those the split finds,
// and each is read as FloatField or IntField reads it. Each returns the end
// of the last field, or nullptr when a field is not of that form (the
// split then decides) or the line may reach beyond the text's last
// kNumberReach bytes: a field and its ',' take at most kFieldStep bytes.
constexpr std::ptrdiff_t kFieldStep = list_words::kWrittenWidth + 1;

constexpr std::ptrdiff_t LineReach(int fields) {
    return kFieldStep * (fields - 1) + list_words::kNumberReach;
}

const char* CommaAfter(const char* at) { return at != nullptr && *at == ',' ? at + 1 : nullptr; }

const char* LastFieldEnd(const char* at) {
    return at != nullptr && (*at == ',' || IsLineEnd(*at)) ? at : nullptr;
}

// A field that is not the last: where the next one starts. (Inline, that
// the constants of the word reading stay in registers across a line.)
[[gnu::always_inline]] inline const char* FloatThenComma(const char* at, float& value) {
    return at == nullptr ? nullptr : CommaAfter(list_words::ReadWrittenFloat(at, value));
}

[[gnu::always_inline]] inline const char* LastFloat(const char* at, float& value) {
    return at == nullptr ? nullptr : LastFieldEnd(list_words::ReadWrittenFloat(at, value));
}

const char* ReadWrittenCheckpoint(const char* at, const char* end, Checkpoint& c) {
    if (end - at < LineReach(4)) return nullptr;
    at = FloatThenComma(at, c.x);
    at = FloatThenComma(at, c.y);
    at = FloatThenComma(at, c.z);
    return LastFloat(at, c.size);
}

const char* ReadWrittenObject(const char* at, const char* end, TrackObject& o) {
    if (end - at < LineReach(8)) return nullptr;
    at = CommaAfter(list_words::ReadPlainInt(at, end, o.modelId));
    at = FloatThenComma(at, o.x);
    at = FloatThenComma(at, o.y);
    at = FloatThenComma(at, o.z);
    at = FloatThenComma(at, o.rx);
    at = FloatThenComma(at, o.ry);
    at = FloatThenComma(at, o.rz);
    return LastFloat(at, o.drawDistance);
}

// Splits the list at `at` into its first fields; false when it has fewer.
// Sets `last` to the end of the last field found.
template <typename Fields>
bool SplitList(const char* at, const char* end, Fields& fields, const char*& last) {
    const int found = FindFieldEnds(at, end, fields.ends, Fields::kFields);
    last = fields.ends[found - 1];
    if (found < Fields::kFields) return false;
    fields.starts[0] = at;
    for (int i = 1; i < Fields::kFields; ++i) fields.starts[i] = fields.ends[i - 1] + 1;
    return true;
}

// Reads a list value starting just after its '=' and sets `lineEnd`. As
// written it is the rest of the line and read in place; else (blanks or
// quotes around it, too long for the buffer) it is read as a reader of the
// value sees it.
template <typename Fields, typename Value, typename Read>
bool SplitListValue(const char* valueStart, const char* end, Value& value, const char*& lineEnd,
                    const Read& read) {
    Fields fields;
    fields.readable = end;
    if (valueStart != end && !IsBlank(*valueStart) && *valueStart != '"' && *valueStart != '\'') {
        const char* last = nullptr;
        const bool usable = SplitList(valueStart, end, fields, last);
        lineEnd = last == end || IsLineEnd(*last) ? last : LineEnd(last, end);
        if (static_cast<std::size_t>(lineEnd - valueStart) <= kValueLimit &&
            (lineEnd == valueStart || !IsBlank(lineEnd[-1]))) {
            if (usable) read(fields, value);
            return usable;
        }
    } else {
        lineEnd = LineEnd(valueStart, end);
    }
    const std::string_view text = CutToBuffer(StripQuotes(Trim(Between(valueStart, lineEnd))));
    const char* last = nullptr;
    if (!SplitList(text.data(), text.data() + text.size(), fields, last)) return false;
    read(fields, value);
    return true;
}

// The same, first as the writers write it: then the value is the rest of
// the line as it stands (it starts with a digit or '-' and its last field
// ends the line or is followed by more) unless it is too long or ends in a
// blank.
template <typename Fields, typename Value, typename Read, typename ReadWritten>
bool ReadListValue(const char* valueStart, const char* end, Value& value, const char*& lineEnd,
                   const Read& read, const ReadWritten& readWritten) {
    if (const char* last = readWritten(valueStart, end, value)) {
        lineEnd = IsLineEnd(*last) ? last : LineEnd(last, end);
        if (static_cast<std::size_t>(lineEnd - valueStart) <= kValueLimit &&
            !IsBlank(lineEnd[-1])) {
            return true;
        }
    }
    return SplitListValue<Fields>(valueStart, end, value, lineEnd, read);
}

template <typename Fields, typename Value, typename Read, typename ReadWritten>
const char* ReadListLine(NumberedLines<Value>& lines, std::uint64_t number, const char* valueStart,
                         const char* end, const Read& read, const ReadWritten& readWritten) {
    if (!MayBeFirst(lines, number)) return LineEnd(valueStart, end);
    Value value{};
    const char* lineEnd = nullptr;
    const bool usable = ReadListValue<Fields>(valueStart, end, value, lineEnd, read, readWritten);
    AddLine(lines, number, usable, value);
    return lineEnd;
}

// A key's word ("Checkpoint", ASCII letters) in lower case, also as two
// words of bytes: a letter matches in either case as its byte | 0x20 (a
// letter's two cases differ in that bit alone).
struct KeyWord {
    static constexpr std::size_t kMost = 16;
    char letters[kMost] = {};
    std::size_t size = 0;
    std::uint64_t bytes[2] = {};
    std::uint64_t masks[2] = {};
};

constexpr KeyWord MakeKeyWord(std::string_view text) {
    KeyWord word;
    if (text.size() > KeyWord::kMost) throw "a key word of at most 16 letters";
    word.size = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) throw "a key word of letters";
        word.letters[i] = FoldAscii(c);
        const unsigned shift = 8 * (i % 8);
        word.bytes[i / 8] |= std::uint64_t{static_cast<unsigned char>(word.letters[i])} << shift;
        word.masks[i / 8] |= std::uint64_t{0xFF} << shift;
    }
    return word;
}

constexpr KeyWord kCheckpointWord = MakeKeyWord(kCheckpointKey.lineWord);
constexpr KeyWord kObjectWord = MakeKeyWord(kObjectKey.lineWord);
constexpr KeyWord kNoWord = MakeKeyWord("");

bool StartsWithWord(const char* at, const char* end, const KeyWord& word) {
    constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
    if (list_words::kWork && end - at >= 16) {
        return ((list_words::Load(at) | kCaseBits) & word.masks[0]) == word.bytes[0] &&
               ((list_words::Load(at + 8) | kCaseBits) & word.masks[1]) == word.bytes[1];
    }
    if (static_cast<std::size_t>(end - at) < word.size) return false;
    for (std::size_t i = 0; i < word.size; ++i) {
        if (FoldAscii(at[i]) != word.letters[i]) return false;
    }
    return true;
}

// word + n (the word in any ASCII case, n in decimal without leading
// zeros), blanks, '=': the number and where the value starts.
bool ReadNumberedName(const char* at, const char* end, const KeyWord& word, std::uint64_t& number,
                      const char*& valueStart) {
    if (!StartsWithWord(at, end, word)) return false;
    at += word.size;
    if (at == end || *at < '1' || *at > '9') return false;
    number = 0;
    if (list_words::kWork && end - at >= 8) {
        // Up to 7 digits at once, the numbers of a file's lines.
        const std::uint64_t bytes = list_words::Load(at);
        const std::ptrdiff_t digits = list_words::LeadingDigits(bytes);
        if (digits < 8) {
            number = list_words::DigitsValue(bytes, digits);
            at += digits;
        }
    }
    for (int digits = 0; at != end && platform::IsDigit(*at); ++at) {
        if (++digits > kNumberDigits) return false;
        number = number * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    at = SkipBlanks(at, end);
    if (at == end || *at != '=') return false;
    valueStart = at + 1;
    return true;
}

// A usable list line of the shortest: "object1=,,,,,,," and its line end.
constexpr std::uint64_t kShortestListLine = 16;

// Before the first line of a list, room for what its count announces, as
// far as the rest of the text can hold such lines.
template <typename Value>
void MakeRoom(NumberedLines<Value>& lines, const std::optional<std::string_view>& count,
              const char* valueStart, const char* end) {
    if (!count || !WantsRoom(lines)) return;
    const auto rest = static_cast<std::uint64_t>(end - valueStart);
    ReserveLines(lines, ini::ParseProfileInt(*count), rest / kShortestListLine + 1);
}

const char* ReadNumberedKey(const ScanState& state, std::uint64_t number, const char* valueStart,
                            ScannedValues& values) {
    const char* const end = state.end;
    if (number > state.numberBound) return LineEnd(valueStart, end);
    if (state.section == kCheckpointSection) {
        MakeRoom(values.checkpoints, values.named[KeyIndex(kCheckpointKey)], valueStart, end);
        return ReadListLine<ListFields<4>>(values.checkpoints, number, valueStart, end,
                                           ReadCheckpoint, ReadWrittenCheckpoint);
    }
    if (state.section == kObjectSection) {
        MakeRoom(values.objects, values.named[KeyIndex(kObjectKey)], valueStart, end);
        return ReadListLine<ListFields<8>>(values.objects, number, valueStart, end, ReadObject,
                                           ReadWrittenObject);
    }
    const char* const lineEnd = LineEnd(valueStart, end);
    if (number > kTopListSize) return lineEnd;
    std::optional<std::string_view>& place = values.top[number - 1];
    if (!place) place = StripQuotes(Trim(Between(valueStart, lineEnd)));
    return lineEnd;
}

const char* ReadNamedKey(Section section, const char* first, const char* end,
                         ScannedValues& values) {
    const char* const lineEnd = LineEnd(first, end);
    const void* equals = std::memchr(first, '=', static_cast<std::size_t>(lineEnd - first));
    if (equals == nullptr) return lineEnd;
    const char* const valueStart = static_cast<const char*>(equals) + 1;
    const std::string_view name = Trim(Between(first, valueStart - 1));
    for (std::size_t key = 0; key < kTrackKeyCount; ++key) {
        if (kKeySections[key] != section || kTrackKeys[key].kind == TrackKeyKind::kTopList ||
            !SameName(name, kTrackKeys[key].name)) {
            continue;
        }
        std::optional<std::string_view>& value = values.named[key];
        if (!value) value = StripQuotes(Trim(Between(valueStart, lineEnd)));
        break;
    }
    return lineEnd;
}

// A line of a section we read, from its first non-blank character.
const char* ReadKey(const ScanState& state, const char* first, ScannedValues& values) {
    const KeyWord* word = &kNoWord;
    if (state.section == kCheckpointSection) {
        word = &kCheckpointWord;
    } else if (state.section == kObjectSection) {
        word = &kObjectWord;
    } else if (state.section != kTopSection) {
        return ReadNamedKey(state.section, first, state.end, values);
    }
    std::uint64_t number = 0;
    const char* valueStart = nullptr;
    if (ReadNumberedName(first, state.end, *word, number, valueStart)) {
        return ReadNumberedKey(state, number, valueStart, values);
    }
    if (state.section == kTopSection) return LineEnd(first, state.end);
    return ReadNamedKey(state.section, first, state.end, values);
}

// A line whose first non-blank character is '['; without its ']' it is no
// header (at most a key whose name begins with '[', none of ours).
const char* ReadHeader(ScanState& state, const char* first) {
    const char* const lineEnd = LineEnd(first, state.end);
    const char* trimmedEnd = lineEnd;
    while (trimmedEnd > first && IsBlank(trimmedEnd[-1])) --trimmedEnd;
    const char* const close = HeaderEnd(first, trimmedEnd);
    if (close == nullptr) return lineEnd;
    const std::string_view name = Trim(Between(first + 1, close));
    state.section = 0;
    for (Section i = 1; i < kSections.count; ++i) {
        if (!SameName(name, kSections.names[i])) continue;
        const unsigned bit = 1u << i;
        if ((state.seenSections & bit) == 0) state.section = i;
        state.seenSections |= bit;
        break;
    }
    return lineEnd;
}

// Reads the line at `at`; returns where it ends.
const char* ReadLine(ScanState& state, const char* at, ScannedValues& values) {
    const char* const first = SkipBlanks(at, state.end);
    if (first == state.end || IsLineEnd(*first)) return first;
    if (*first == ';') return LineEnd(first, state.end);
    if (*first == '[') return ReadHeader(state, first);
    if (state.section == 0) return LineEnd(first, state.end);
    return ReadKey(state, first, values);
}

void ScanLines(std::string_view text, ScannedValues& values) {
    ScanState state;
    state.end = text.data() + text.size();
    state.numberBound = text.size();
    for (const char* at = text.data(); at != state.end;) {
        at = NextLine(ReadLine(state, at, values), state.end);
    }
}

std::int32_t ScannedInt(const std::optional<std::string_view>& value, std::int32_t fallback) {
    return value ? ini::ParseProfileInt(*value) : fallback;
}

std::string ScannedText(const std::optional<std::string_view>& value, std::string_view fallback) {
    return std::string(CutToBuffer(value.value_or(fallback)));
}

bool TakeCheckpoints(ScannedValues& values, const TrackKey& key, std::uint64_t bound,
                     const std::string& path, Track& track) {
    const std::int32_t count = ScannedInt(values.named[KeyIndex(key)], 0);
    track.checkpointCount = static_cast<std::uint32_t>(count);
    if (count == 0) {
        LogNoCheckpoints(path);
        return false;
    }
    if (count > 0) {
        track.checkpoints = TakeUsableLines(values.checkpoints,
                                            std::min<std::uint64_t>(track.checkpointCount, bound));
    }
    return CheckpointsAccepted(count, static_cast<std::uint32_t>(track.checkpoints.size()), path);
}

bool TakeObjects(ScannedValues& values, const TrackKey& key, std::uint64_t bound,
                 const std::string& path, Track& track) {
    const std::int32_t count = ScannedInt(values.named[KeyIndex(key)], 0);
    track.objectCount = static_cast<std::uint32_t>(count);
    if (count == 0) return true;
    if (count > 0) {
        track.objects =
            TakeUsableLines(values.objects, std::min<std::uint64_t>(track.objectCount, bound));
    }
    return ObjectsAccepted(count, static_cast<std::uint32_t>(track.objects.size()), path);
}

// "time,score|time,score|...": a piece without a ',' is no level.
void ReadLevelList(std::string_view data, std::vector<TrackLevel>& levels) {
    for (;;) {
        const std::size_t bar = data.find('|');
        const std::string_view piece = data.substr(0, bar);
        const std::size_t comma = piece.find(',');
        if (comma != std::string_view::npos) {
            const std::string_view rest = piece.substr(comma + 1);
            levels.push_back(
                {FieldToInt(rest.substr(0, rest.find(','))), FieldToFloat(piece.substr(0, comma))});
        }
        if (bar == std::string_view::npos) return;
        data.remove_prefix(bar + 1);
    }
}

bool TakeLevels(const ScannedValues& values, const TrackKey& key, const std::string& path,
                int requiredLevels, Track& track) {
    LevelInfo& info = track.levelInfo;
    ReadLevelList(CutToBuffer(values.named[KeyIndex(key)].value_or(key.textDefault)), info.levels);
    if (info.levels.size() < static_cast<std::uint32_t>(requiredLevels)) {
        LogLevelShortfall(info.levels.size(), path, requiredLevels);
        return false;
    }
    FillTimedLevels(info);
    return true;
}

void TakeTopList(const ScannedValues& values, Track& track) {
    for (int place = 0; place < kTopListSize; ++place) {
        TopEntry& entry = track.topList[place];
        if (!ReadTopEntry(CutToBuffer(values.top[place].value_or("")), entry)) {
            entry = EmptyTopEntry();
        }
    }
}

// The values of the table's keys as the pass found them.
struct PassValues {
    ScannedValues& values;
    std::uint64_t bound;  // a line numbered beyond the text's size is not taken

    std::int32_t Integer(const TrackKey& key) const {
        return ScannedInt(values.named[KeyIndex(key)], key.numberDefault);
    }
    std::string Text(const TrackKey& key) const {
        return ScannedText(values.named[KeyIndex(key)], key.textDefault);
    }
    bool Checkpoints(const TrackKey& key, const std::string& path, Track& track) const {
        return TakeCheckpoints(values, key, bound, path, track);
    }
    bool Objects(const TrackKey& key, const std::string& path, Track& track) const {
        return TakeObjects(values, key, bound, path, track);
    }
    bool Levels(const TrackKey& key, const std::string& path, int requiredLevels,
                Track& track) const {
        return TakeLevels(values, key, path, requiredLevels, track);
    }
    void TopList(const TrackKey&, Track& track) const { TakeTopList(values, track); }
};

}  // namespace

bool ScanTrackText(std::string_view text, const std::string& path, Track& track) {
    return ScanTrackText(text, path, settings.trackLevelCount, track);
}

bool ScanTrackText(std::string_view text, const std::string& path, int requiredLevels,
                   Track& track) {
    // A file in UTF-8 behind its mark is converted first: left to the INI
    // store, as rare as it is.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark || text.size() > kLargestText) {
        return ReadTrackText(std::string(text), path, requiredLevels, track);
    }
    track = Track{};
    track.name = TrackNameFromPath(path);
    ScannedValues values;
    ScanLines(text, values);
    PassValues found{values, text.size()};
    return ReadTrackKeys(found, path, requiredLevels, track);
}

bool ScanTrackFile(platform::FileSystem& files, const std::string& path, int requiredLevels,
                   Track& track, std::string& text) {
    track = Track{};
    // Fails for a missing file (silently) and for anything else that cannot
    // be read as a regular file.
    const platform::FileStatus status = files.ReadFile(path, text);
    if (status == platform::FileStatus::kError) LogTrackUnreadable(path);
    if (status != platform::FileStatus::kOk) return false;
    return ScanTrackText(text, path, requiredLevels, track);
}

bool ScanTrackFile(const std::string& path, Track& track) {
    std::string text;
    return ScanTrackFile(platform::Files(), path, settings.trackLevelCount, track, text);
}

}  // namespace kerbo::data
