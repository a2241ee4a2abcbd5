#include "world.h"

#include <array>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace kerbo::host {
namespace {

std::array<Player, kMaxPlayers> players;
std::unordered_set<std::string> names;
std::vector<Vehicle> vehicles(kMaxVehicles);
IdPool vehicleIds{1, kMaxVehicles};
std::vector<TextDraw> textDraws(kMaxTextDraws);
std::set<int> textDrawIds;
IdPool textDrawPool{0, kMaxTextDraws};
std::deque<int> kicks;

}  // namespace

int IdPool::take() {
    if (!freed_.empty()) {
        const int id = *freed_.begin();
        freed_.erase(freed_.begin());
        return id;
    }
    if (next_ >= limit_) return -1;
    return next_++;
}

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

void IdPool::reset() {
    next_ = first_;
    freed_.clear();
}

Player* ConnectedPlayer(abi::cell id) {
    if (id < 0 || id >= kMaxPlayers || !players[id].connected) return nullptr;
    return &players[id];
}

Player& PlayerSlot(int id) { return players[id]; }

Vehicle* ExistingVehicle(abi::cell id) {
    if (id < 1 || id >= kMaxVehicles || !vehicles[id].exists) return nullptr;
    return &vehicles[id];
}

TextDraw* ExistingTextDraw(abi::cell id) {
    if (id < 0 || id >= kMaxTextDraws || !textDraws[id].exists) return nullptr;
    return &textDraws[id];
}

bool NameInUse(const std::string& name) { return names.count(name) != 0; }

void ConnectPlayer(int id, const std::string& name) {
    Player& p = players[id];
    p = Player{};
    p.connected = true;
    p.name = name;
    names.insert(name);
}

void FreePlayer(int id) {
    Player& p = players[id];
    for (int td : p.textDraws) textDraws[td].viewers.erase(id);
    if (Vehicle* v = ExistingVehicle(p.vehicle); v != nullptr && v->driver == id) v->driver = -1;
    names.erase(p.name);
    p = Player{};
}

int EnterNewVehicle(int player, int model, float health) {
    const int id = vehicleIds.take();
    if (id < 0) return 0;
    LeaveVehicle(player);
    Player& p = players[player];
    vehicles[id] = Vehicle{true, model, health, p.pos, p.interior, player};
    p.vehicle = id;
    return id;
}

void LeaveVehicle(int player) {
    Player& p = players[player];
    if (Vehicle* v = ExistingVehicle(p.vehicle); v != nullptr && v->driver == player) {
        v->driver = -1;
    }
    p.vehicle = 0;
}

void MovePlayer(int player, Vec3 pos) {
    Player& p = players[player];
    p.pos = pos;
    if (Vehicle* v = ExistingVehicle(p.vehicle)) v->pos = pos;
}

void MoveVehicle(int vehicle, Vec3 pos) {
    Vehicle& v = vehicles[vehicle];
    v.pos = pos;
    if (v.driver >= 0) players[v.driver].pos = pos;
}

bool InsideRaceCheckpoint(const Player& player, Vec3 pos) {
    if (!player.checkpoint) return false;
    const RaceCheckpoint& cp = *player.checkpoint;
    const double dx = pos.x - cp.centre.x, dy = pos.y - cp.centre.y, dz = pos.z - cp.centre.z;
    const double size = cp.size;
    return size >= 0 && dx * dx + dy * dy + dz * dz <= size * size;
}

int CreateTextDraw(float x, float y, const std::string& text) {
    const int id = textDrawPool.take();
    if (id < 0) return kInvalidTextDraw;
    TextDraw& td = textDraws[id];
    td = TextDraw{};
    td.exists = true;
    td.x = x;
    td.y = y;
    td.text = text;
    textDrawIds.insert(id);
    return id;
}

void DestroyTextDraw(int id) {
    HideTextDrawForAll(id);
    textDraws[id] = TextDraw{};
    textDrawIds.erase(id);
    textDrawPool.give(id);
}

void ShowTextDraw(int player, int id) {
    players[player].textDraws.insert(id);
    textDraws[id].viewers.insert(player);
}

void HideTextDraw(int player, int id) {
    players[player].textDraws.erase(id);
    textDraws[id].viewers.erase(player);
}

void HideTextDrawForAll(int id) {
    for (int player : textDraws[id].viewers) players[player].textDraws.erase(id);
    textDraws[id].viewers.clear();
}

const std::set<int>& TextDrawIds() { return textDrawIds; }

int CreatePlayerObject(int player, const PlayerObject& object) {
    Player& p = players[player];
    const int id = p.objectIds.take();
    if (id < 0) return kInvalidObject;
    p.objects[id] = object;
    return id;
}

bool DestroyPlayerObject(int player, int id) {
    Player& p = players[player];
    if (p.objects.erase(id) == 0) return false;
    p.objectIds.give(id);
    // Destroying the object ends an in-game edit of it.
    if (p.editingObject == id) p.editingObject = 0;
    return true;
}

void QueueKick(int player) {
    Player& p = players[player];
    if (p.kickPending) return;
    p.kickPending = true;
    kicks.push_back(player);
}

std::optional<int> NextKick() {
    if (kicks.empty()) return std::nullopt;
    const int player = kicks.front();
    kicks.pop_front();
    return player;
}

}  // namespace kerbo::host
