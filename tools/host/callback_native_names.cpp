/*
 * Holds one fixed list of names, built on first use and then shared by reference, so that code
 * adding these natives to a script and code unbinding them walk the same entries.
 */
#include "callback_native_names.h"

namespace kerbo::hostsim {

const std::vector<std::string>& CallbackNativeNames() {
    // A function-local static is built once, on the first call, so the list is ready even for a
    // caller that runs during static initialisation; later calls return the same vector, and the
    // reference stays good until static objects are destroyed at exit.
    static const std::vector<std::string> names = {
        "n_OnFilterScriptInit",
        "n_OnFilterScriptExit",
        "n_OnGameModeInit",
        "n_OnGameModeExit",
        "n_OnPlayerConnect",
        "n_OnPlayerDisconnect",
        "n_OnPlayerRequestClass",
        "n_OnPlayerRequestSpawn",
        "n_OnPlayerSpawn",
        "n_OnPlayerDeath",
        "n_OnVehicleSpawn",
        "n_OnVehicleDeath",
        "n_OnPlayerText",
        "n_OnPlayerCommandText",
        "n_OnPlayerEnterVehicle",
        "n_OnPlayerExitVehicle",
        "n_OnPlayerStateChange",
        "n_OnPlayerEnterCheckpoint",
        "n_OnPlayerLeaveCheckpoint",
        "n_OnPlayerEnterRaceCheckpoint",
        "n_OnPlayerLeaveRaceCheckpoint",
        "n_OnRconCommand",
        "n_OnObjectMoved",
        "n_OnPlayerObjectMoved",
        "n_OnPlayerPickUpPickup",
        "n_OnVehicleMod",
        "n_OnVehiclePaintjob",
        "n_OnVehicleRespray",
        "n_OnPlayerSelectedMenuRow",
        "n_OnPlayerExitedMenu",
        "n_OnPlayerInteriorChange",
        "n_OnPlayerKeyStateChange",
        "n_OnRconLoginAttempt",
        "n_OnPlayerUpdate",
        "n_OnPlayerStreamIn",
        "n_OnPlayerStreamOut",
        "n_OnVehicleStreamIn",
        "n_OnVehicleStreamOut",
        "n_OnDialogResponse",
        "n_OnPlayerClickPlayer",
        "n_OnPlayerEditObject",
    };
    return names;
}

}  // namespace kerbo::hostsim
