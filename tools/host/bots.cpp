#include "bots.h"

#include <cmath>

#include "interface_script.h"
#include "race_timing.h"
#include "world.h"

namespace kerbo::hostsim {
namespace {

// Checkpoints a bot may pass in one step: more than any track holds at the
// speeds a scenario asks for, and a bound for a plugin that never stops
// handing out checkpoints.
constexpr int kMaxCheckpointsPerStep = 64;

void Enter(int id) {
    NoteCheckpointCallback(id);
    ForwardCallback("n_OnPlayerEnterRaceCheckpoint", {CallbackArg::Cell(id)});
    DisconnectKicked();
}

// Drives straight at the checkpoint's centre, never past it, taking the
// distance driven from *budget.
void DriveTowards(int id, const Vec3& centre, double* budget) {
    const Player& p = PlayerSlot(id);
    const double dx = centre.x - p.pos.x, dy = centre.y - p.pos.y, dz = centre.z - p.pos.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= *budget) {
        *budget -= distance;
        MovePlayer(id, centre);
        return;
    }
    const double share = *budget / distance;
    *budget = 0;
    MovePlayer(
        id, Vec3{static_cast<float>(p.pos.x + dx * share), static_cast<float>(p.pos.y + dy * share),
                 static_cast<float>(p.pos.z + dz * share)});
}

void Step(int id, double seconds) {
    double budget = PlayerSlot(id).botSpeed * seconds;
    for (int passed = 0; passed < kMaxCheckpointsPerStep; ++passed) {
        Player* p = ConnectedPlayer(id);
        if (p == nullptr || p->botSpeed <= 0) return;
        if (!p->checkpoint) {
            p->botSpeed = 0;
            return;
        }
        // Entered and still the same: the plugin keeps it (the race has not
        // started); the bot waits in it.
        if (p->botEntered == p->checkpointsSet) return;
        if (!InsideRaceCheckpoint(*p, p->pos)) {
            if (budget <= 0) return;
            const Vec3 centre = p->checkpoint->centre;
            DriveTowards(id, centre, &budget);
            if (!InsideRaceCheckpoint(*p, p->pos)) return;
        }
        p->botEntered = p->checkpointsSet;
        Enter(id);
    }
}

}  // namespace

void StartBot(int id, float speed) { PlayerSlot(id).botSpeed = speed; }

bool BotsDriving() {
    for (int id = 0; id < kServerPlayerSlots; ++id) {
        const Player* p = ConnectedPlayer(id);
        if (p != nullptr && p->botSpeed > 0 && p->checkpoint) return true;
    }
    return false;
}

void StepBots(double seconds) {
    for (int id = 0; id < kServerPlayerSlots; ++id) {
        const Player* p = ConnectedPlayer(id);
        if (p != nullptr && p->botSpeed > 0) Step(id, seconds);
    }
}

}  // namespace kerbo::hostsim
