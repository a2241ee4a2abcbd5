#include "data/ini_store.h"

#include "data/paths.h"
#include "data/profile_file.h"
#include "data/track_catalogue.h"
#include "data/track_file.h"

namespace kerbo::data {
namespace {

class IniStore final : public Store {
public:
    bool LoadProfile(int playerid, std::string_view playerName) override {
        return LoadProfileFromFile(playerid, playerName);
    }
    bool SaveProfile(int playerid, std::string_view playerName) override {
        return SaveProfileToFile(playerid, playerName);
    }
    std::string TracksLocation() const override { return kTracksDirectory; }
    void LoadTracks() override { ScanTrackDirectory(); }
    void ReloadTracks() override { ReloadTrackDirectory(); }
    bool ReloadTrack(std::string_view name) override {
        return LoadTrackFile(TrackFilePath(name), FindTrack(name));
    }
    // The file holds the whole track: every reason writes it.
    bool SaveTrack(const Track& track, TrackChange) override { return SaveTrackToFile(track); }
    bool MoveTrack(std::string_view from, std::string_view to) override {
        return MoveTrackFile(from, to);
    }
    bool DeleteTrack(std::string_view name) override { return DeleteTrackFile(name); }
};

// Stateless: nothing for the module reset.
IniStore iniStore;

}  // namespace

// Every caller shares this one static object and must not delete it.
Store& TheIniStore() { return iniStore; }

}  // namespace kerbo::data
