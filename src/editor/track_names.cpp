/*
 * Decides whether a name can serve as a track's file name and whether it is still free. Both
 * checks fold ASCII case: IsAcceptableTrackName for reserved device names, IsTrackNameTaken for
 * the files in the track directory.
 */
#include "editor/track_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "data/paths.h"
#include "data/track_catalogue.h"
#include "platform/file_name_limit.h"
#include "platform/file_system.h"

namespace kerbo::editor {
namespace {

// Bytes outside A to Z pass unchanged, so the parts of multi-byte characters above the ASCII range
// are kept and no locale matters.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return AsciiLower(c); });
    return lower;
}

bool IsReservedDeviceName(std::string_view name) {
    // Windows reserves these also with an extension ("con.x").
    const std::string base = AsciiLower(name.substr(0, name.find('.')));
    static constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) return true;
    // "COM1.x" is cut to "com1" and is reserved; "com0" fails the digit test and "com10" the
    // length test.
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
           base[3] >= '1' && base[3] <= '9';
}

bool HasControlByte(std::string_view name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control bytes.
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string LowerFileName(std::string_view name) { return AsciiLower(name) + ".ini"; }

}  // namespace

std::size_t LongestTrackNameBytes() { return platform::LongestStemBytes(".ini"); }

bool IsAcceptableTrackName(std::string_view name) {
    return !name.empty() && name.size() <= LongestTrackNameBytes() &&
           data::IsValidTrackName(name) && !HasControlByte(name) && !IsReservedDeviceName(name);
}

bool IsTrackNameTaken(std::string_view name, std::string_view ownName) {
    if (name != ownName && data::FindTrack(name) != -1) return true;
    const std::string wanted = LowerFileName(name);
    // Stays empty when creating, and then equals no file found below, since `wanted` ends in
    // ".ini".
    const std::string own = ownName.empty() ? std::string() : LowerFileName(ownName);
    // A directory that cannot be listed holds no file to clash with; the
    // save that follows reports the failure.
    std::vector<platform::DirectoryEntry> entries;
    static_cast<void>(platform::Files().ListDirectory(data::kTracksDirectory, entries));
    for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isDirectory) continue;
        const std::string lower = AsciiLower(entry.name);
        // When the track "Abc" becomes "ABC", its own file gives "abc.ini" for both `wanted` and
        // `own`, so this scan does not count it as a clash.
        if (lower == wanted && lower != own) return true;
    }
    return false;
}

}  // namespace kerbo::editor
