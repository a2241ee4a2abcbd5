// A track save the write-behind layer has taken but not yet written: the
// game master who made it was told "saved", and hears of a failure as soon
// as it is known, while still connected.
#pragma once

#include <string>
#include <vector>

namespace kerbo::platform {
class WriteBehindFileSystem;
}

namespace kerbo::editor {

// Remembers that `playerid` saved the track file at `path`; a later save of
// the same file takes the record over.
void AwaitTrackSaveOutcome(int playerid, const std::string& path);
// The same for a store that hears of a refusal later, by the track's name
// (the database's): kept until the game master leaves.
void AwaitStoredTrackSave(int playerid, const std::string& name);

// The awaited paths whose writes are done or have failed. Taken before the
// layer's failed paths: a write fails before the layer lets go of its path,
// so every failure among these is in the list taken after.
std::vector<std::string> SettledTrackSaves(const platform::WriteBehindFileSystem& layer);

// Tells the game master who saved `path`, if any is awaited, that it failed.
void TellTrackSaveFailed(const std::string& path);
// Tells the game master who last saved the track `name`, if any, that the
// store refused it.
void TellStoredTrackSaveFailed(const std::string& name);

// Forgets the records of `paths` (the settled ones, once their failures are
// told).
void ForgetTrackSaves(const std::vector<std::string>& paths);

// The player left: a later player with the id must hear nothing of it.
void ForgetTrackSavesOfPlayer(int playerid);

void ResetTrackSaveOutcomes();

}  // namespace kerbo::editor
