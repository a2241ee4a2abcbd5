// The editor's second-level working lists: opened from the working track's
// count and list, changed entry by entry, and copied back whole by the
// editor's save line (the count first set to the list's length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/player_slot.h"

namespace kerbo::editor {

template <typename T>
data::EditorWorkingList<T> OpenWorkingList(std::uint32_t count, const std::vector<T>& list) {
    return data::EditorWorkingList<T>{count, list};
}

template <typename T>
void CopyBack(data::EditorWorkingList<T>& working, std::uint32_t& count, std::vector<T>& list) {
    working.count = static_cast<std::uint32_t>(working.elements.size());
    count = working.count;
    list = working.elements;
}

template <typename T>
bool HasEntry(const data::EditorWorkingList<T>& working, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < working.elements.size();
}

// Appends and gives the new entry's index.
template <typename T>
std::int32_t AppendEntry(data::EditorWorkingList<T>& working, const T& entry) {
    working.elements.push_back(entry);
    return static_cast<std::int32_t>(working.elements.size() - 1);
}

// Later entries move up by one. False (nothing changes) without the entry.
template <typename T>
bool RemoveEntry(data::EditorWorkingList<T>& working, std::int32_t index) {
    if (!HasEntry(working, index)) return false;
    working.elements.erase(working.elements.begin() + index);
    return true;
}

template <typename T>
bool ReplaceEntry(data::EditorWorkingList<T>& working, std::int32_t index, const T& entry) {
    if (!HasEntry(working, index)) return false;
    working.elements[static_cast<std::size_t>(index)] = entry;
    return true;
}

}  // namespace kerbo::editor
