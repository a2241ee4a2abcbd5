// Every dialog the system shows, by its identifier. The player block
// (0x1400..0x1406) is reached through the "/r" commands; the editor and admin
// block (0x1800..0x1813) through "/r build" and "/r admin". No other
// identifier belongs to us, so responses to anything else are not ours.
#pragma once

namespace kerbo::host {

enum DialogId : int {
    HelpMenu = 0x1400,
    CareerViewOther = 0x1401,
    CareerViewOwn = 0x1402,
    ProfileDescriptionInput = 0x1403,
    TrackBrowser = 0x1404,
    TrackView = 0x1405,
    EventListView = 0x1406,

    BuildStart = 0x1800,
    TrackNameInput = 0x1801,
    TrackMenu = 0x1802,
    TrackDescriptionInput = 0x1803,
    TrackRenameInput = 0x1804,
    CheckpointList = 0x1805,
    CheckpointMenu = 0x1806,
    CheckpointValueInput = 0x1807,
    ObjectList = 0x1808,
    CatalogueAddList = 0x1809,
    ModelIdInput = 0x180A,
    CatalogueReplaceList = 0x180B,
    ObjectMenu = 0x180C,
    ObjectValueInput = 0x180D,
    LevelInfoList = 0x180E,
    LevelEntryInput = 0x180F,
    FailedScoreFixInput = 0x1810,
    ClearRankingsConfirm = 0x1811,
    AdminPanel = 0x1812,
    ForceEndConfirm = 0x1813,
};

inline constexpr int kFirstPlayerDialog = HelpMenu;
inline constexpr int kLastPlayerDialog = EventListView;
inline constexpr int kFirstEditorDialog = BuildStart;
inline constexpr int kLastEditorDialog = ForceEndConfirm;

// The server's dialog style numbers.
enum DialogStyle : int {
    MessageBoxStyle = 0,
    InputStyle = 1,
    ListStyle = 2,
};

}  // namespace kerbo::host
