// The lines of a numbered key (Checkpoint1, Checkpoint2, ...) as a reader
// that looks up each name finds them: the first line of each number wins,
// and the list is read in number order up to a last number known only
// after the whole section. Lines that come in number order are kept as
// they come; once one comes out of order, the rest are sorted at the end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kerbo::data {

template <typename Value>
struct NumberedLines {
    struct Line {
        std::uint64_t number = 0;
        bool usable = false;
        Value value{};
    };
    // The usable lines among the first of 1 .. inOrderLast, in number order.
    std::vector<Value> inOrder;
    // inOrder's numbers, kept from the first unusable line in order on:
    // until then inOrder[i] is the line of number i + 1.
    std::vector<std::uint64_t> inOrderNumbers;
    bool inOrderHasGaps = false;
    std::uint64_t inOrderLast = 0;
    // Every line after the first one out of order, in file order.
    std::vector<Line> later;
};

// False when the line of `number` cannot be the first of its number: its
// value need not be read.
template <typename Value>
bool MayBeFirst(const NumberedLines<Value>& lines, std::uint64_t number) {
    return number > lines.inOrderLast;
}

// True before the first line, until room is made.
template <typename Value>
bool WantsRoom(const NumberedLines<Value>& lines) {
    return lines.inOrder.capacity() == 0 && lines.inOrderLast == 0 && lines.later.empty();
}

// Room for the lines a count announces, before the first; `most` bounds it
// (the count is the file's word, the room must be what the file can hold).
template <typename Value>
void ReserveLines(NumberedLines<Value>& lines, std::int64_t count, std::uint64_t most) {
    if (count <= 0 || !WantsRoom(lines)) return;
    lines.inOrder.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), most)));
}

template <typename Value>
void AddLine(NumberedLines<Value>& lines, std::uint64_t number, bool usable, const Value& value) {
    if (number <= lines.inOrderLast) return;
    if (lines.later.empty() && number == lines.inOrderLast + 1) {
        lines.inOrderLast = number;
        if (!usable) {
            if (!lines.inOrderHasGaps) {
                for (std::uint64_t kept = 1; kept < number; ++kept) {
                    lines.inOrderNumbers.push_back(kept);
                }
                lines.inOrderHasGaps = true;
            }
            return;
        }
        lines.inOrder.push_back(value);
        if (lines.inOrderHasGaps) lines.inOrderNumbers.push_back(number);
        return;
    }
    lines.later.push_back({number, usable, value});
}

// The usable values of 1 .. last in number order; the lines are used up.
template <typename Value>
std::vector<Value> TakeUsableLines(NumberedLines<Value>& lines, std::uint64_t last) {
    const auto inOrderTaken =
        lines.inOrderHasGaps
            ? static_cast<std::size_t>(
                  std::upper_bound(lines.inOrderNumbers.begin(), lines.inOrderNumbers.end(), last) -
                  lines.inOrderNumbers.begin())
            : static_cast<std::size_t>(std::min<std::uint64_t>(lines.inOrder.size(), last));
    std::vector<Value> values = std::move(lines.inOrder);
    values.resize(inOrderTaken);
    std::stable_sort(lines.later.begin(), lines.later.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    std::uint64_t previous = lines.inOrderLast;
    for (const auto& line : lines.later) {
        if (line.number > last) break;
        if (line.number <= previous) continue;
        previous = line.number;
        if (line.usable) values.push_back(line.value);
    }
    // Kept for as long as the track is catalogued: no room to grow.
    values.shrink_to_fit();
    return values;
}

}  // namespace kerbo::data
