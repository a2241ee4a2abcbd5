#include "store/database/track_row.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "data/ini_lists.h"
#include "data/profile_file.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"
#include "data/track_values.h"
#include "host/log.h"
#include "ini/ini.h"
#include "store/database/document_keys.h"

namespace kerbo::store {
namespace {

using data::ColumnType;
using data::TrackKey;
using data::TrackKeyKind;
using ini::IniFile;

// TrackRow's texts of the columns, by their place.
constexpr std::string TrackRow::*kColumnTexts[] = {
    &TrackRow::description, &TrackRow::designer, &TrackRow::interior, &TrackRow::playCount,
    &TrackRow::checkpoints, &TrackRow::objects,  &TrackRow::levels,   &TrackRow::failedScoreFix,
};
static_assert(std::size(kColumnTexts) == data::kTrackColumnCount,
              "a column of the track keys needs its text in TrackRow");

// Value texts never hold a line break (a file's line ends end them): each
// is followed by one, so an empty line is one too. A last line without its
// break (another program's row) reads the same.
std::vector<std::string> LinesOf(const std::string& column) {
    std::vector<std::string> lines = data::SplitList(column, '\n');
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string column;
    for (const std::string& line : lines) column += line + '\n';
    return column;
}

// The first `count` elements, as the writer writes them.
template <typename Element, typename Format>
std::string FormattedLines(const std::vector<Element>& elements, std::uint32_t count,
                           Format format) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, elements.size()); ++i) {
        lines.push_back(format(elements[i]));
    }
    return JoinedLines(lines);
}

// The lines word1 .. wordN of a section, N its Count as the reader takes
// it; a missing key is an empty line, so the row keeps what the reader
// counts. Keys that cannot be there (beyond the file's size) are not made.
std::string NumberedValues(const IniFile& file, const TrackKey& key, std::size_t fileSize) {
    const std::int32_t count = file.GetInt(key.section, key.name, 0);
    const std::size_t last = std::min<std::size_t>(std::max<std::int32_t>(count, 0), fileSize);
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= last; ++i) {
        lines.push_back(file.Find(key.section, key.lineWord + std::to_string(i)).value_or(""));
    }
    return JoinedLines(lines);
}

// A negative count reads as no lines, as a count of 0 does.
void SetNumberedValues(IniFile& file, const TrackKey& key, const std::string& column) {
    const std::vector<std::string> lines = LinesOf(column);
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(lines.size(), std::numeric_limits<std::int32_t>::max()));
    if (std::max(file.GetInt(key.section, key.name, 0), 0) != count) {
        data::WriteIniInt(file, key.section, key.name, count);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SetTextWhereDifferent(file, key.section, key.lineWord + std::to_string(i + 1), lines[i],
                              "");
    }
}

data::TopEntry EntryOf(const TopTenEntry& entry) {
    return {entry.player, entry.time, entry.vehicle, entry.health, entry.level};
}

void SetTopList(IniFile& file, const std::vector<TopTenEntry>& top) {
    for (int place = 1; place <= data::kTopListSize; ++place) {
        const auto index = static_cast<std::size_t>(place - 1);
        const data::TopEntry entry = index < top.size() ? EntryOf(top[index]) : data::TopEntry{};
        if (!data::SameTopEntry(data::TopEntryOfFile(file, place), entry)) {
            file.Set("PlayerTopInfo", std::to_string(place), data::TopValue(entry));
        }
    }
}

// Control bytes of a name another program wrote are not for the console.
std::string ShownName(std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return name;
}

// The keys with a column, in the table's order (the order a document that
// lacks them gets them in).
template <typename Each>
void ForEachColumnKey(const Each& each) {
    for (const TrackKey& key : data::kTrackKeys) {
        if (key.column.type != ColumnType::kNone) each(key);
    }
}

}  // namespace

std::string& ColumnText(TrackRow& row, const TrackKey& key) {
    return row.*kColumnTexts[key.column.place];
}
const std::string& ColumnText(const TrackRow& row, const TrackKey& key) {
    return row.*kColumnTexts[key.column.place];
}

std::string TrackFileText(const TrackRow& row, const std::vector<TopTenEntry>& top) {
    IniFile file = IniFile::Parse(row.document);
    ForEachColumnKey([&](const TrackKey& key) {
        const std::string& value = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kInteger:
                SetNumberWhereDifferent(file, key.section, key.name, value, key.numberDefault);
                break;
            case TrackKeyKind::kCheckpoints:
            case TrackKeyKind::kObjects:
                SetNumberedValues(file, key, value);
                break;
            default:
                SetTextWhereDifferent(file, key.section, key.name, value, key.textDefault);
                break;
        }
    });
    SetTopList(file, top);
    return file.Text();
}

TrackRow RowOfTrack(const data::Track& track, std::string document) {
    TrackRow row;
    row.name = track.name;
    row.document = data::TrackText(track, document);
    ForEachColumnKey([&](const TrackKey& key) {
        std::string& column = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kVersion:
            case TrackKeyKind::kInteger:
                column = std::to_string(data::NumberOf(key, track));
                break;
            case TrackKeyKind::kText:
                column = data::TextOf(key, track);
                break;
            // As the writer: a count that ran ahead of its list writes what the list holds.
            case TrackKeyKind::kCheckpoints:
                column =
                    FormattedLines(track.checkpoints, track.checkpointCount, data::CheckpointValue);
                break;
            case TrackKeyKind::kObjects:
                column = FormattedLines(track.objects, track.objectCount, data::ObjectValue);
                break;
            case TrackKeyKind::kLevels:
                column = data::LevelData(track.levelInfo);
                break;
            case TrackKeyKind::kTopList:
                break;
        }
    });
    return row;
}

TrackRow RowOfFileText(const std::string& name, std::string text) {
    const IniFile file = IniFile::Parse(text);
    TrackRow row;
    row.name = name;
    ForEachColumnKey([&](const TrackKey& key) {
        std::string& column = ColumnText(row, key);
        switch (key.kind) {
            case TrackKeyKind::kVersion:
            case TrackKeyKind::kInteger:
                column = std::to_string(file.GetInt(key.section, key.name, key.numberDefault));
                break;
            case TrackKeyKind::kCheckpoints:
            case TrackKeyKind::kObjects:
                column = NumberedValues(file, key, text.size());
                break;
            default:
                column = file.Find(key.section, key.name).value_or(key.textDefault);
                break;
        }
    });
    row.document = std::move(text);
    return row;
}

bool IsTrackRowName(std::string_view name) {
    return data::IsPlainFileName(name) && data::IsValidTrackName(name);
}

std::optional<StoredTrack> StoredTrackOf(TrackRow row, const std::vector<TopTenEntry>& top) {
    if (!IsTrackRowName(row.name)) {
        host::Log("    > Kerbo: The track \"%s\" in the database has no valid track name, skipped.",
                  ShownName(row.name).c_str());
        return std::nullopt;
    }
    StoredTrack stored;
    if (!data::ReadTrackText(TrackFileText(row, top), data::TrackFilePath(row.name),
                             stored.track)) {
        return std::nullopt;
    }
    stored.document = std::move(row.document);
    return stored;
}

}  // namespace kerbo::store
