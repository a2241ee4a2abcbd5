/*
 * Keeps the whole simulated world in one process-wide object and gives the natives functions to
 * look up and change it. Several facts are stored on both sides, player and vehicle or player and
 * text draw, and the functions here update both together. Lookups by cell check the id, while most
 * functions taking a plain int index the tables directly and need a valid id. Ids come from pools
 * that hand out the lowest free one, so runs are repeatable.
 */
#include "world.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace kerbo::hostsim {
namespace {

// Everything the server holds; ResetWorld makes it fresh.
struct World {
    std::array<Player, kServerPlayerSlots> players;
    std::unordered_set<std::string> names;
    std::vector<Vehicle> vehicles = std::vector<Vehicle>(kMaxVehicles);
    IdPool vehicleIds{1, kMaxVehicles};
    std::vector<TextDraw> textDraws = std::vector<TextDraw>(kMaxTextDraws);
    std::set<int> textDrawIds;
    IdPool textDrawPool{0, kMaxTextDraws};
    std::deque<int> kicks;
};

World& W() {
    static World world;
    return world;
}

}  // namespace

// Replaces the vehicle and text draw tables, so pointers from the lookups must not be kept across
// this call.
void ResetWorld() { W() = World{}; }

void ResetTextDraws() {
    World& w = W();
    // Ids are about to be reused from 0; a player's leftover id would otherwise refer to a new
    // text draw.
    for (Player& p : w.players) p.textDraws.clear();
    std::fill(w.textDraws.begin(), w.textDraws.end(), TextDraw{});
    w.textDrawIds.clear();
    w.textDrawPool.reset();
}

bool PlaceVehicle(int id, int model, float health) {
    World& w = W();
    // claim() changes the pool, so it comes last, after the range and existence checks have
    // passed.
    if (id < 1 || id >= kMaxVehicles || w.vehicles[id].exists || !w.vehicleIds.claim(id)) {
        return false;
    }
    w.vehicles[id] = Vehicle{true, model, health, Vec3{}, 0, -1};
    return true;
}

bool EnterVehicle(int player, int vehicle) {
    Vehicle* v = ExistingVehicle(vehicle);
    // Checked before the player leaves their present vehicle, so a refused request changes
    // nothing. It also refuses a player who already drives this vehicle.
    if (v == nullptr || v->driver >= 0) return false;
    LeaveVehicle(player);
    Player& p = W().players[player];
    v->driver = player;
    v->pos = p.pos;
    v->interior = p.interior;
    p.vehicle = vehicle;
    return true;
}

// Every id in freed_ is below next_, so the smallest freed id, when there is one, is the lowest
// free id of the pool.
int IdPool::take() {
    if (!freed_.empty()) {
        const int id = *freed_.begin();
        freed_.erase(freed_.begin());
        return id;
    }
    if (next_ >= limit_) return -1;
    return next_++;
}

// Ids outside the handed-out range are ignored. With next_ 6 and freed ids 3 and 4, giving back 5
// lowers next_ to 5, then the loop absorbs 4 and 3, leaving next_ at 3 and the freed set empty.
void IdPool::give(int id) {
    if (id < first_ || id >= next_) return;
    if (id == next_ - 1) {
        --next_;
        // Keep the freed set below next_, so that take() stays the lowest id.
        while (!freed_.empty() && *freed_.rbegin() == next_ - 1) {
            freed_.erase(std::prev(freed_.end()));
            --next_;
        }
        return;
    }
    freed_.insert(id);
}

bool IdPool::claim(int id) {
    if (id < first_ || id >= limit_) return false;
    if (freed_.erase(id) != 0) return true;
    if (id < next_) return false;  // in use
    // Ids jumped over must stay available: claiming 4 in a fresh pool that starts at 1 puts 1, 2
    // and 3 in the freed set and sets next_ to 5.
    for (int skipped = next_; skipped < id; ++skipped) freed_.insert(skipped);
    next_ = id + 1;
    return true;
}

void IdPool::reset() {
    next_ = first_;
    freed_.clear();
}

Player* ConnectedPlayer(abi::cell id) {
    if (id < 0 || id >= kServerPlayerSlots || !W().players[id].connected) return nullptr;
    return &W().players[id];
}

Player& PlayerSlot(int id) { return W().players[id]; }

Vehicle* ExistingVehicle(abi::cell id) {
    // Id 0 gives nullptr, so a player's `vehicle` field can be passed in directly even when they
    // are on foot.
    if (id < 1 || id >= kMaxVehicles || !W().vehicles[id].exists) return nullptr;
    return &W().vehicles[id];
}

TextDraw* ExistingTextDraw(abi::cell id) {
    if (id < 0 || id >= kMaxTextDraws || !W().textDraws[id].exists) return nullptr;
    return &W().textDraws[id];
}

bool NameInUse(const std::string& name) { return W().names.count(name) != 0; }

// Overwrites the slot without undoing its old links, so an occupied slot has to go through
// FreePlayer first, or its name and text draw viewers would stay behind.
void ConnectPlayer(int id, const std::string& name) {
    Player& p = W().players[id];
    p = Player{};
    p.connected = true;
    p.name = name;
    W().names.insert(name);
}

void FreePlayer(int id) {
    Player& p = W().players[id];
    // The viewer lists, the driver and the name are all found through the slot's own fields, so
    // they are cleaned up before the slot is reset.
    for (int td : p.textDraws) W().textDraws[td].viewers.erase(id);
    if (Vehicle* v = ExistingVehicle(p.vehicle); v != nullptr && v->driver == id) v->driver = -1;
    W().names.erase(p.name);
    p = Player{};
}

int EnterNewVehicle(int player, int model, float health) {
    // Taken before leaving the old vehicle, so a full table leaves the player where they were.
    // Vehicle ids are never given back to the pool; only ResetWorld frees them.
    const int id = W().vehicleIds.take();
    if (id < 0) return 0;
    LeaveVehicle(player);
    Player& p = W().players[player];
    W().vehicles[id] = Vehicle{true, model, health, p.pos, p.interior, player};
    p.vehicle = id;
    return id;
}

void LeaveVehicle(int player) {
    Player& p = W().players[player];
    if (Vehicle* v = ExistingVehicle(p.vehicle); v != nullptr && v->driver == player) {
        v->driver = -1;
    }
    p.vehicle = 0;
}

void MovePlayer(int player, Vec3 pos) {
    Player& p = W().players[player];
    p.pos = pos;
    if (Vehicle* v = ExistingVehicle(p.vehicle)) v->pos = pos;
}

void MoveVehicle(int vehicle, Vec3 pos) {
    Vehicle& v = W().vehicles[vehicle];
    v.pos = pos;
    if (v.driver >= 0) W().players[v.driver].pos = pos;
}

bool InsideRaceCheckpoint(const Player& player, Vec3 pos) {
    if (!player.checkpoint) return false;
    const RaceCheckpoint& cp = *player.checkpoint;
    const double dx = pos.x - cp.centre.x, dy = pos.y - cp.centre.y, dz = pos.z - cp.centre.z;
    const double size = cp.size;
    // A negative size never contains anything; without the first test squaring would hide the
    // sign. The edge counts as inside: offsets 3, 4, 0 with size 5 give 25 <= 25.
    return size >= 0 && dx * dx + dy * dy + dz * dz <= size * size;
}

int CreateTextDraw(float x, float y, const std::string& text) {
    const int id = W().textDrawPool.take();
    if (id < 0) return kInvalidTextDraw;
    TextDraw& td = W().textDraws[id];
    td = TextDraw{};
    td.exists = true;
    td.x = x;
    td.y = y;
    td.text = text;
    W().textDrawIds.insert(id);
    return id;
}

void DestroyTextDraw(int id) {
    // Must run before the reset below, since it finds the affected players through the viewer list
    // that the reset empties. The id is given back last, once nothing refers to it.
    HideTextDrawForAll(id);
    W().textDraws[id] = TextDraw{};
    W().textDrawIds.erase(id);
    W().textDrawPool.give(id);
}

// The player's set and the text draw's viewer set mirror each other; changing only one would break
// hiding and freeing later.
void ShowTextDraw(int player, int id) {
    W().players[player].textDraws.insert(id);
    W().textDraws[id].viewers.insert(player);
}

void HideTextDraw(int player, int id) {
    W().players[player].textDraws.erase(id);
    W().textDraws[id].viewers.erase(player);
}

void HideTextDrawForAll(int id) {
    for (int player : W().textDraws[id].viewers) W().players[player].textDraws.erase(id);
    W().textDraws[id].viewers.clear();
}

const std::set<int>& TextDrawIds() { return W().textDrawIds; }

int CreatePlayerObject(int player, const PlayerObject& object) {
    Player& p = W().players[player];
    const int id = p.objectIds.take();
    if (id < 0) return kInvalidObject;
    p.objects[id] = object;
    return id;
}

bool DestroyPlayerObject(int player, int id) {
    Player& p = W().players[player];
    // Only an id that was really in use reaches the pool, so a repeated destroy returns false and
    // changes nothing.
    if (p.objects.erase(id) == 0) return false;
    p.objectIds.give(id);
    // Destroying the object ends an in-game edit of it.
    if (p.editingObject == id) p.editingObject = 0;
    return true;
}

// kickPending stays set after NextKick removes the entry, so a player is queued at most once until
// the slot is reset.
void QueueKick(int player) {
    Player& p = W().players[player];
    if (p.kickPending) return;
    p.kickPending = true;
    W().kicks.push_back(player);
}

std::optional<int> NextKick() {
    if (W().kicks.empty()) return std::nullopt;
    const int player = W().kicks.front();
    W().kicks.pop_front();
    return player;
}

}  // namespace kerbo::hostsim
