// The simulated game world behind the server natives: players, vehicles,
// race checkpoints, global text draws, player objects and per-player
// variables, with the server's id ranges and invalid ids. One world per
// process, made fresh by ResetWorld (the unit tests' shared world is this).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "abi/amx.h"

namespace kerbo::hostsim {

inline constexpr int kServerPlayerSlots = 500;
inline constexpr int kServerNameBytes = 24;
inline constexpr int kMaxTextDraws = 2048;      // ids 0 .. 2047
inline constexpr int kMaxPlayerObjects = 1000;  // ids 1 .. 999 per player
inline constexpr int kMaxVehicles = 2000;       // ids 1 .. 1999
inline constexpr int kInvalidTextDraw = 0xFFFF;
inline constexpr int kInvalidObject = 0xFFFF;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct RaceCheckpoint {
    int type = 0;
    Vec3 centre;
    Vec3 next;
    float size = 0;
};

struct PlayerObject {
    int model = 0;
    Vec3 pos;
    Vec3 rot;
    float drawDistance = 0;
};

// Hands out the lowest free id of [first, limit).
class IdPool {
public:
    IdPool(int first, int limit) : first_(first), limit_(limit), next_(first) {}
    int take();  // -1 when every id is in use
    void give(int id);
    bool claim(int id);  // takes this id; false when it is in use or outside
    void reset();

private:
    int first_, limit_, next_;
    std::set<int> freed_;
};

struct Player {
    bool connected = false;
    std::string name;  // GBK bytes, as the server holds them
    Vec3 pos;
    int interior = 0;
    int vehicle = 0;  // 0: on foot
    std::optional<RaceCheckpoint> checkpoint;
    // Counts SetPlayerRaceCheckpoint calls: a bot tells a new checkpoint from
    // the one it has entered, also when both lie at the same place.
    int checkpointsSet = 0;
    // A bot (the scenario's `bot`): the client drives itself along its race
    // checkpoints at this speed, units per second; 0 when it does not. It
    // entered the checkpoint of this count last.
    float botSpeed = 0;
    int botEntered = -1;
    std::set<int> textDraws;  // shown to this player
    std::map<int, PlayerObject> objects;
    IdPool objectIds{1, kMaxPlayerObjects};
    int editingObject = 0;  // player object under in-game edit, 0: none
    std::map<std::string, int> pvars;
    bool kickPending = false;
    // The host's own monotonic clock (nanoseconds) at the plugin's start
    // signal for this player, and at the last race checkpoint callback the
    // host fired since then.
    std::optional<std::int64_t> startSignalAt;
    std::optional<std::int64_t> checkpointCallAt;
};

struct Vehicle {
    bool exists = false;
    int model = 0;
    float health = 0;
    Vec3 pos;
    int interior = 0;
    int driver = -1;
};

struct TextDraw {
    bool exists = false;
    float x = 0, y = 0;
    std::string text;
    float letterX = 0.48f, letterY = 1.12f;
    int alignment = 1, color = -1, shadow = 2, outline = 0, background = 0x000000FF, font = 1,
        proportional = 0;
    std::set<int> viewers;
};

// Makes the world fresh: no players, vehicles, text draws or pending kicks.
void ResetWorld();
// Drops every text draw: ids start at 0 again.
void ResetTextDraws();

// Range-checked lookups: nullptr for an id outside the table, or (for
// players) not connected, or (for the rest) not existing.
Player* ConnectedPlayer(abi::cell id);
Player& PlayerSlot(int id);  // 0 .. kServerPlayerSlots-1
Vehicle* ExistingVehicle(abi::cell id);
TextDraw* ExistingTextDraw(abi::cell id);

bool NameInUse(const std::string& name);
void ConnectPlayer(int id, const std::string& name);
// Frees the slot: hides its text draws, drops its objects and variables,
// leaves its vehicle in the world.
void FreePlayer(int id);

// A new vehicle at the player's place with the player driving it; 0 when
// the vehicle table is full.
int EnterNewVehicle(int player, int model, float health);
void LeaveVehicle(int player);
// A vehicle with this id, in no one's hands; false when the id is taken.
bool PlaceVehicle(int id, int model, float health);
// The player drives the vehicle (false when it is missing or has a driver).
bool EnterVehicle(int player, int vehicle);
// Moves the player, and the vehicle they drive.
void MovePlayer(int player, Vec3 pos);
// Moves the vehicle, and its driver.
void MoveVehicle(int vehicle, Vec3 pos);

bool InsideRaceCheckpoint(const Player& player, Vec3 pos);

// kInvalidTextDraw when the table is full.
int CreateTextDraw(float x, float y, const std::string& text);
void DestroyTextDraw(int id);
void ShowTextDraw(int player, int id);
void HideTextDraw(int player, int id);
void HideTextDrawForAll(int id);
// Text draw ids in use, ascending.
const std::set<int>& TextDrawIds();

// kInvalidObject when the player's table is full.
int CreatePlayerObject(int player, const PlayerObject& object);
bool DestroyPlayerObject(int player, int id);

// Kicks wait until the callback that asked for them has returned.
void QueueKick(int player);
std::optional<int> NextKick();

}  // namespace kerbo::hostsim
