// What the interpreter opens in the layers above it: the track browser and
// the admin panel (dialogs), build mode and the position request (editor).
// The plugin's wiring fills the table in; an action left unset does nothing
// (answers false), so the interpreter never depends upwards.
#pragma once

namespace kerbo::commands {

struct UpperActions {
    void (*openTrackBrowser)(int playerid) = nullptr;
    void (*openAdminPanel)(int playerid) = nullptr;
    void (*enterBuildMode)(int playerid) = nullptr;
    bool (*isAwaitingPosition)(int playerid) = nullptr;
    void (*confirmPosition)(int playerid) = nullptr;
};

void SetUpperActions(const UpperActions& actions);

}  // namespace kerbo::commands
