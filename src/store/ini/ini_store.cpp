#include "store/ini/ini_store.h"

#include "data/paths.h"
#include "data/track_file.h"
#include "store/ini/profile_files.h"
#include "store/ini/track_files.h"
#include "store/ini/track_reload.h"

namespace kerbo::store {
namespace {

class IniStore final : public Store {
public:
    bool LoadProfile(int playerid, std::string_view playerName) override {
        return LoadProfileFromFile(playerid, playerName);
    }
    bool SaveProfile(int, std::string_view playerName, const data::Career& career) override {
        return SaveProfileToFile(playerName, career);
    }
    std::string TracksLocation() const override { return data::kTracksDirectory; }
    bool LoadTracks() override {
        ScanTrackDirectory();
        return true;
    }
    void ReloadTracks() override { ReloadTrackDirectory(); }
    bool ReloadTrack(std::string_view name) override { return ReadTrackFileToSink(name); }
    // The file holds the whole track: every reason writes it. A reload
    // pending reads what is written meanwhile again at its swap.
    bool SaveTrack(const data::Track& track, TrackChange) override { return WriteTrack(track); }
    // Only a finish that entered the top list changes the track's file.
    void RecordFinish(const FinishRecord& finish) override {
        if (finish.topListTrack != nullptr) (void)WriteTrack(*finish.topListTrack);  // logged
    }
    bool MoveTrack(std::string_view from, std::string_view to) override {
        if (!MoveTrackFile(from, to)) return false;
        NoteTrackMoved(from, to);
        return true;
    }
    bool DeleteTrack(std::string_view name) override {
        if (!DeleteTrackFile(name)) return false;
        NoteTrackDeleted(name);
        return true;
    }
    void Tick() override { ApplyFinishedReloads(); }

private:
    static bool WriteTrack(const data::Track& track) {
        if (!SaveTrackToFile(track)) return false;
        NoteTrackSaved(track.name);
        return true;
    }
};

// Its pending reloads are track_reload.cpp's.
IniStore iniStore;

}  // namespace

Store& TheIniStore() { return iniStore; }

}  // namespace kerbo::store
