#include "data/track_file.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/ini_lists.h"
#include "data/paths.h"
#include "data/settings.h"
#include "data/track_key_reading.h"
#include "data/track_keys.h"
#include "data/track_rejections.h"
#include "data/track_values.h"
#include "ini/ini.h"
#include "platform/file_system.h"
#include "platform/number_text.h"
#include "platform/path.h"

namespace kerbo::data {
namespace {

using ini::IniFile;

constexpr std::size_t kValueBuffer = 1024;

std::string NumberedKey(const char* word, std::uint32_t number) {
    return word + std::to_string(number);
}

// The fields of a list value that a reader looks at; further ones are
// ignored. The items point into the value, owned or viewed.
struct Fields {
    static constexpr std::size_t kMax = 8;
    std::string owned;
    std::string_view items[kMax];
    std::size_t count = 0;

    Fields(std::string text, char separator) : owned(std::move(text)) {
        count = SplitFields(owned, separator, items, kMax);
    }
    Fields(std::string_view view, char separator) {
        count = SplitFields(view, separator, items, kMax);
    }
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;
    float Float(std::size_t i) const { return FieldToFloat(items[i]); }
    std::int32_t Int(std::size_t i) const { return FieldToInt(items[i]); }
};

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The number n when `name` is word + n as NumberedKey writes it (the word
// in any ASCII case, n in decimal without leading zeros), else 0.
std::uint64_t KeyNumber(std::string_view name, std::string_view word) {
    if (name.size() <= word.size() || name.size() > word.size() + 10) return 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (FoldAscii(name[i]) != FoldAscii(word[i])) return 0;
    }
    if (name[word.size()] == '0') return 0;
    std::uint64_t number = 0;
    for (std::size_t i = word.size(); i < name.size(); ++i) {
        if (!platform::IsDigit(name[i])) return 0;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return number;
}

// The values of word1 .. word`last`, in one pass over the section, when the
// section holds them in this order (repeats of a name already taken and
// other keys may come between): then each is the value a lookup of its
// name reads. False otherwise (missing, out of order, or too long for the
// reader's buffer), and the reader looks each up instead.
bool ValuesInOrder(const IniFile& file, const char* section, std::string_view word,
                   std::uint64_t last, std::vector<std::string_view>& values) {
    values.clear();
    if (last == 0) return true;
    for (const IniFile::KeyValue& key : file.SectionKeys(section)) {
        const std::uint64_t number = KeyNumber(key.name, word);
        if (number == 0 || number <= values.size()) continue;
        if (number != values.size() + 1 || key.value.size() >= kValueBuffer) return false;
        values.push_back(key.value);
        if (values.size() == last) return true;
    }
    return false;
}

// Walks the numbered keys 1 .. count and appends every usable one. Every
// usable key takes at least one byte of the file, so a count beyond the
// file's size is walked only that far: the rest cannot be there, and the
// file is rejected all the same.
template <typename Parse>
std::uint32_t ReadNumberedLines(const IniFile& file, const char* section, const char* word,
                                std::uint32_t count, std::uint64_t keyBound, Parse parse) {
    const std::uint64_t last = std::min<std::uint64_t>(count, keyBound);
    std::uint32_t appended = 0;
    std::vector<std::string_view> values;
    if (ValuesInOrder(file, section, word, last, values)) {
        for (std::string_view value : values) {
            if (parse(Fields(value, ','))) ++appended;
        }
        return appended;
    }
    for (std::uint32_t i = 1; i <= last; ++i) {
        const Fields fields(file.GetString(section, NumberedKey(word, i), "", kValueBuffer), ',');
        if (parse(fields)) ++appended;
    }
    return appended;
}

bool ReadCheckpoints(const IniFile& file, const TrackKey& key, const std::string& path,
                     std::uint64_t keyBound, Track& track) {
    const std::int32_t count = file.GetInt(key.section, key.name, 0);
    track.checkpointCount = static_cast<std::uint32_t>(count);
    if (count == 0) {
        LogNoCheckpoints(path);
        return false;
    }
    std::uint32_t appended = 0;
    if (count > 0) {
        track.checkpoints.reserve(std::min<std::uint64_t>(track.checkpointCount, keyBound));
        appended = ReadNumberedLines(
            file, key.section, key.lineWord, track.checkpointCount, keyBound, [&](const Fields& f) {
                if (f.count < 4) return false;
                track.checkpoints.push_back({f.Float(0), f.Float(1), f.Float(2), f.Float(3)});
                return true;
            });
    }
    return CheckpointsAccepted(count, appended, path);
}

bool ReadObjects(const IniFile& file, const TrackKey& key, const std::string& path,
                 std::uint64_t keyBound, Track& track) {
    const std::int32_t count = file.GetInt(key.section, key.name, 0);
    track.objectCount = static_cast<std::uint32_t>(count);
    if (count == 0) return true;
    std::uint32_t appended = 0;
    if (count > 0) {
        track.objects.reserve(std::min<std::uint64_t>(track.objectCount, keyBound));
        appended = ReadNumberedLines(
            file, key.section, key.lineWord, track.objectCount, keyBound, [&](const Fields& f) {
                if (f.count < 8) return false;
                track.objects.push_back({f.Int(0), f.Float(1), f.Float(2), f.Float(3), f.Float(4),
                                         f.Float(5), f.Float(6), f.Float(7)});
                return true;
            });
    }
    return ObjectsAccepted(count, appended, path);
}

bool ReadLevels(const IniFile& file, const TrackKey& key, const std::string& path,
                int requiredLevels, Track& track) {
    LevelInfo& info = track.levelInfo;
    for (const std::string& piece :
         SplitList(file.GetString(key.section, key.name, key.textDefault, kValueBuffer), '|')) {
        std::string_view fields[2];
        if (SplitFields(piece, ',', fields, 2) < 2) continue;
        info.levels.push_back({FieldToInt(fields[1]), FieldToFloat(fields[0])});
    }
    if (info.levels.size() < static_cast<std::uint32_t>(requiredLevels)) {
        LogLevelShortfall(info.levels.size(), path, requiredLevels);
        return false;
    }
    FillTimedLevels(info);
    return true;
}

void ReadTopList(const IniFile& file, const TrackKey& key, Track& track) {
    std::vector<std::string_view> values;
    if (ValuesInOrder(file, key.section, "", kTopListSize, values)) {
        for (int place = 0; place < kTopListSize; ++place) {
            TopEntry& entry = track.topList[place];
            if (!ReadTopEntry(values[static_cast<std::size_t>(place)], entry)) {
                entry = EmptyTopEntry();
            }
        }
        return;
    }
    for (int place = 0; place < kTopListSize; ++place) {
        track.topList[place] = TopEntryOfFile(file, place + 1);
    }
}

// The values of the table's keys as lookups in the document find them.
struct DocumentValues {
    const IniFile& file;
    std::uint64_t keyBound;  // a key numbered beyond the text's size cannot be there

    std::int32_t Integer(const TrackKey& key) const {
        return file.GetInt(key.section, key.name, key.numberDefault);
    }
    std::string Text(const TrackKey& key) const {
        return file.GetString(key.section, key.name, key.textDefault, kValueBuffer);
    }
    bool Checkpoints(const TrackKey& key, const std::string& path, Track& track) const {
        return ReadCheckpoints(file, key, path, keyBound, track);
    }
    bool Objects(const TrackKey& key, const std::string& path, Track& track) const {
        return ReadObjects(file, key, path, keyBound, track);
    }
    bool Levels(const TrackKey& key, const std::string& path, int requiredLevels,
                Track& track) const {
        return ReadLevels(file, key, path, requiredLevels, track);
    }
    void TopList(const TrackKey& key, Track& track) const { ReadTopList(file, key, track); }
};

}  // namespace

std::string TrackNameFromPath(const std::string& path) {
    std::string file(platform::FileNameOf(path));
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.resize(dot);
    return file;
}

std::string TrackFilePath(std::string_view name) {
    return platform::JoinPath(kTracksDirectory, std::string(name) + ".ini");
}

void FillTimedLevels(LevelInfo& info) {
    const std::size_t timedCount = std::min(TrackLevelListSize(), info.levels.size());
    for (std::size_t level = 0; level < timedCount; ++level) {
        const float limit = info.levels[level].timeLimit;
        if (limit != 0.0f) info.timedLevels.push_back({limit, static_cast<std::int32_t>(level)});
    }
    std::stable_sort(
        info.timedLevels.begin(), info.timedLevels.end(),
        [](const TimedLevel& a, const TimedLevel& b) { return a.timeLimit < b.timeLimit; });
}

bool ReadTrackFile(const std::string& path, Track& track) {
    track = Track{};
    std::string text;
    // Fails for a missing file (silently) and for anything else that cannot
    // be read as a regular file.
    const platform::FileStatus status = platform::Files().ReadFile(path, text);
    if (status == platform::FileStatus::kError) {
        LogTrackUnreadable(path);
    }
    if (status != platform::FileStatus::kOk) return false;
    return ReadTrackText(std::move(text), path, track);
}

bool ReadTrackText(std::string text, const std::string& path, Track& track) {
    return ReadTrackText(std::move(text), path, settings.trackLevelCount, track);
}

bool ReadTrackText(std::string text, const std::string& path, int requiredLevels, Track& track) {
    track = Track{};
    const std::uint64_t keyBound = text.size();
    const IniFile file = IniFile::ParseOwned(std::move(text));
    track.name = TrackNameFromPath(path);
    DocumentValues values{file, keyBound};
    return ReadTrackKeys(values, path, requiredLevels, track);
}

namespace {

bool SameCheckpoint(const Checkpoint& a, const Checkpoint& b) {
    return SameFloatBits(a.x, b.x) && SameFloatBits(a.y, b.y) && SameFloatBits(a.z, b.z) &&
           SameFloatBits(a.size, b.size);
}

bool SameObject(const TrackObject& a, const TrackObject& b) {
    return a.modelId == b.modelId && SameFloatBits(a.x, b.x) && SameFloatBits(a.y, b.y) &&
           SameFloatBits(a.z, b.z) && SameFloatBits(a.rx, b.rx) && SameFloatBits(a.ry, b.ry) &&
           SameFloatBits(a.rz, b.rz) && SameFloatBits(a.drawDistance, b.drawDistance);
}

// The counts bound the lists; a count that ran ahead of its list writes
// what the list holds, so that the file stays readable.
std::uint32_t CheckpointsWritten(const Track& t) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(t.checkpointCount, t.checkpoints.size()));
}
std::uint32_t ObjectsWritten(const Track& t) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(t.objectCount, t.objects.size()));
}

// A value that holds text of the track's own (a description, a player's
// name), which may need the written form's quotes or lose line breaks; the
// numbers' values never do.
template <typename Append>
struct WordsValue {
    Append append;
    void operator()(platform::TextBuilder& text) const { append(text); }
};
template <typename Append>
WordsValue(Append) -> WordsValue<Append>;

template <typename Value>
inline constexpr bool kHoldsWords = false;
template <typename Append>
inline constexpr bool kHoldsWords<WordsValue<Append>> = true;

// Every key the writer writes, in the table's order: write(section, name,
// changed, value), where name() makes the key's name, value(builder)
// appends its text (a WordsValue when it may hold more than numbers) and
// `changed` tells whether the value can differ from the one written for
// `before` (nullptr: nothing written yet).
template <typename Write>
void ForEachTrackKey(const Track& t, const Track* before, const Write& write) {
    using platform::TextBuilder;
    const auto number = [](std::int32_t value) {
        return [value](TextBuilder& text) { text << value; };
    };
    const auto name = [](const char* text) { return [text] { return std::string(text); }; };
    for (const TrackKey& key : kTrackKeys) {
        switch (key.kind) {
            case TrackKeyKind::kVersion:
                write(key.section, name(key.name), before == nullptr, number(kFileVersion));
                break;
            case TrackKeyKind::kInteger: {
                const std::int32_t value = NumberOf(key, t);
                write(key.section, name(key.name), !before || NumberOf(key, *before) != value,
                      number(value));
                break;
            }
            case TrackKeyKind::kText: {
                const std::string& value = TextOf(key, t);
                write(key.section, name(key.name), !before || TextOf(key, *before) != value,
                      WordsValue{[&value](TextBuilder& text) { text << value; }});
                break;
            }
            case TrackKeyKind::kCheckpoints: {
                const std::uint32_t checkpoints = CheckpointsWritten(t);
                write(key.section, name(key.name), before == nullptr,
                      number(static_cast<std::int32_t>(checkpoints)));
                for (std::uint32_t i = 0; i < checkpoints; ++i) {
                    write(
                        key.section, [&key, i] { return NumberedKey(key.lineWord, i + 1); },
                        !before || !SameCheckpoint(before->checkpoints[i], t.checkpoints[i]),
                        [&t, i](TextBuilder& text) {
                            AppendCheckpointValue(text, t.checkpoints[i]);
                        });
                }
                break;
            }
            case TrackKeyKind::kObjects: {
                const std::uint32_t objects = ObjectsWritten(t);
                write(key.section, name(key.name), before == nullptr,
                      number(static_cast<std::int32_t>(objects)));
                for (std::uint32_t i = 0; i < objects; ++i) {
                    write(
                        key.section, [&key, i] { return NumberedKey(key.lineWord, i + 1); },
                        !before || !SameObject(before->objects[i], t.objects[i]),
                        [&t, i](TextBuilder& text) { AppendObjectValue(text, t.objects[i]); });
                }
                break;
            }
            case TrackKeyKind::kLevels:
                // The level list also follows the settings: always made,
                // written when its text differs.
                write(key.section, name(key.name), true,
                      [&t](TextBuilder& text) { AppendLevelData(text, t.levelInfo); });
                break;
            case TrackKeyKind::kTopList:
                for (int place = 0; place < kTopListSize; ++place) {
                    write(
                        key.section, [place] { return std::to_string(place + 1); },
                        !before || !SameTopEntry(before->topList[place], t.topList[place]),
                        WordsValue{[&t, place](TextBuilder& text) {
                            AppendTopValue(text, t.topList[place]);
                        }});
                }
                break;
        }
    }
}

// The text of each track file this module wrote last, with where each
// written key's value sits in it, what it wrote and the file's identity
// after the save. A save whose file still has that identity writes the
// changed values into a copy of the text: no read, no parse, no
// formatting of the rest, the same bytes a document's Set would give.
struct WrittenTrack {
    std::string text;
    std::vector<IniFile::ValueSpan> spans;  // in ForEachTrackKey's order
    std::vector<std::uint32_t> fileOrder;   // the spans' indices in the text's order
    Track values;
    platform::FileIdentity identity;
    std::uint64_t lastSave = 0;  // KeptTexts::saves at its last save: the oldest goes first
};

struct KeptTexts {
    std::map<std::string, WrittenTrack> byPath;
    std::uint64_t saves = 0;
};

// Module state, dropped by the module reset (plugin/module_reset.cpp).
KeptTexts writtenTracks;

// Kept within both bounds, the first for many small tracks, the second for
// large ones (a track of 100 checkpoints and 200 objects keeps some 40 KB:
// its text, the spans and the values written).
constexpr std::size_t kWrittenTracksKept = kKeptTrackTexts;
constexpr std::size_t kWrittenTrackBytesKept = 512 * 1024;

// The kept text saved over least recently: the tracks raced now keep theirs.
std::map<std::string, WrittenTrack>::iterator LeastRecentlySaved() {
    return std::min_element(
        writtenTracks.byPath.begin(), writtenTracks.byPath.end(),
        [](const auto& a, const auto& b) { return a.second.lastSave < b.second.lastSave; });
}

std::size_t KeptBytes(const WrittenTrack& kept) {
    return kept.text.capacity() + kept.spans.capacity() * sizeof(IniFile::ValueSpan) +
           kept.fileOrder.capacity() * sizeof(std::uint32_t) +
           kept.values.checkpoints.capacity() * sizeof(Checkpoint) +
           kept.values.objects.capacity() * sizeof(TrackObject);
}

std::size_t AllKeptBytes() {
    std::size_t bytes = 0;
    for (const auto& [path, kept] : writtenTracks.byPath) bytes += KeptBytes(kept);
    return bytes;
}

// The kept text with the changed values of `track` written in; the spans
// move along. The values are made in the writer's order, then put in the
// file's, which a file written by hand may order otherwise.
std::string ChangedText(WrittenTrack& kept, const Track& track) {
    constexpr std::uint32_t kUnchanged = UINT32_MAX;
    std::string values;
    std::vector<IniFile::ValueSpan> made(kept.spans.size(), {kUnchanged, 0});
    {
        platform::TextBuilder builder(values, kept.text.size());
        std::string storage;
        std::size_t key = 0;
        ForEachTrackKey(track, &kept.values,
                        [&](const char*, const auto&, bool changed, const auto& append) {
                            IniFile::ValueSpan& value = made[key++];
                            if (!changed) return;
                            const std::size_t start = builder.Size();
                            append(builder);
                            if constexpr (kHoldsWords<std::decay_t<decltype(append)>>) {
                                const std::string_view text = builder.Since(start);
                                if (ini::WrittenValue(text, storage).data() != text.data()) {
                                    builder.CutTo(start);
                                    builder << storage;
                                }
                            }
                            value = {static_cast<std::uint32_t>(start),
                                     static_cast<std::uint32_t>(builder.Size() - start)};
                        });
    }

    std::string text;
    text.reserve(kept.text.size() + values.size() / 8);
    std::size_t copied = 0;  // kept.text up to here is in `text`
    for (const std::uint32_t index : kept.fileOrder) {
        IniFile::ValueSpan& span = kept.spans[index];
        text.append(kept.text, copied, span.start - copied);
        copied = span.start + span.length;
        span.start = static_cast<std::uint32_t>(text.size());
        if (made[index].start == kUnchanged) {
            text.append(kept.text, copied - span.length, span.length);
        } else {
            text.append(values, made[index].start, made[index].length);
            span.length = made[index].length;
        }
    }
    text.append(kept.text, copied);
    return text;
}

// The spans' indices by their place in the text; false when two share
// bytes (they never do: each is the value of a line of its own).
bool SortSpans(const std::vector<IniFile::ValueSpan>& spans, std::vector<std::uint32_t>& order) {
    order.resize(spans.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return spans[a].start < spans[b].start; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const IniFile::ValueSpan& before = spans[order[i - 1]];
        if (spans[order[i]].start < before.start + before.length + (before.length == 0)) {
            return false;
        }
    }
    return true;
}

// The kept text of the file when the file still holds it and the track has
// the same keys; else nullptr.
WrittenTrack* KeptText(const std::string& path, const Track& track) {
    const auto found = writtenTracks.byPath.find(path);
    if (found == writtenTracks.byPath.end()) return nullptr;
    WrittenTrack& kept = found->second;
    platform::FileIdentity identity;
    if (platform::Files().Identify(path, identity) != platform::FileStatus::kOk ||
        !(identity == kept.identity) ||
        CheckpointsWritten(track) != CheckpointsWritten(kept.values) ||
        ObjectsWritten(track) != ObjectsWritten(kept.values)) {
        writtenTracks.byPath.erase(found);
        return nullptr;
    }
    return &kept;
}

// The first save of a file since this module wrote it last: read, set,
// replaced; `fresh` gets what a later save needs, or an empty text when it
// cannot work on the text.
platform::FileStatus SaveThroughDocument(const std::string& path, const Track& track,
                                         WrittenTrack& fresh) {
    IniFile file = IniFile::Load(path);
    if (file.readFailed()) return platform::FileStatus::kError;
    std::vector<IniFile::KeyHandle> keys;
    ForEachTrackKey(
        track, nullptr, [&](const char* section, const auto& name, bool, const auto& append) {
            keys.push_back(file.SetKey(section, name(), platform::BuiltText(128, append)));
        });
    if (!file.TextWithValueSpans(keys, fresh.text, fresh.spans)) {
        return platform::Files().ReplaceFile(path, file.Text());
    }
    const platform::FileStatus status = platform::Files().ReplaceFile(path, fresh.text);
    if (!SortSpans(fresh.spans, fresh.fileOrder)) fresh.text.clear();
    return status;
}

}  // namespace

bool WriteTrackFile(const Track& track) {
    const std::string path = TrackFilePath(track.name);
    WrittenTrack* kept = KeptText(path, track);
    WrittenTrack fresh;
    platform::FileStatus status;
    if (kept != nullptr) {
        std::string text = ChangedText(*kept, track);
        status = platform::Files().ReplaceFile(path, text);
        kept->text = std::move(text);
    } else {
        status = SaveThroughDocument(path, track, fresh);
        kept = fresh.text.empty() ? nullptr : &fresh;
    }
    const bool saved = status == platform::FileStatus::kOk;
    platform::FileIdentity identity;
    if (!saved || kept == nullptr ||
        platform::Files().Identify(path, identity) != platform::FileStatus::kOk) {
        writtenTracks.byPath.erase(path);
        return saved;
    }
    kept->values = track;
    kept->identity = identity;
    kept->lastSave = ++writtenTracks.saves;
    if (kept == &fresh) {
        const std::size_t bytes = KeptBytes(fresh);
        std::size_t all = AllKeptBytes();
        while (!writtenTracks.byPath.empty() &&
               (writtenTracks.byPath.size() >= kWrittenTracksKept ||
                all + bytes > kWrittenTrackBytesKept)) {
            const auto oldest = LeastRecentlySaved();
            all -= KeptBytes(oldest->second);
            writtenTracks.byPath.erase(oldest);
        }
        if (bytes <= kWrittenTrackBytesKept) writtenTracks.byPath[path] = std::move(fresh);
    }
    return saved;
}

void ForgetWrittenTracks() { writtenTracks = KeptTexts{}; }

std::string TrackText(const Track& track, std::string_view keptText) {
    IniFile file = IniFile::Parse(keptText);
    ForEachTrackKey(track, nullptr,
                    [&](const char* section, const auto& name, bool, const auto& append) {
                        file.SetKey(section, name(), platform::BuiltText(128, append));
                    });
    return file.Text();
}

}  // namespace kerbo::data
