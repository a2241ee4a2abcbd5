/*
 * Carries the race code's calls to the game server through one replaceable object. Natives()
 * returns the object installed at that moment, which is the server's own forwarder unless
 * UseNatives has put another in its place. Most methods pass their arguments straight on; creating
 * a text draw, placing a player at the start and reading a vehicle each combine several server
 * calls.
 */
#include "race/race_natives.h"

#include "host/natives.h"

namespace kerbo::race {

namespace {

// The race's natives as the server's proxies (host/natives.h).
class ServerNatives final : public RaceNatives {
public:
    std::string PlayerName(int playerid) override { return natives::PlayerName(playerid); }
    void SendClientMessage(int playerid, const std::string& text) override {
        natives::SendClientMessage(playerid, text.c_str());
    }
    void SendClientMessageToAll(const std::string& text) override {
        natives::SendClientMessageToAll(text.c_str());
    }
    void GameTextForPlayer(int playerid, const std::string& text) override {
        natives::GameTextForPlayer(playerid, text.c_str());
    }
    void PlaySound(int playerid, int sound) override {
        natives::PlaySoundAtPlayer(playerid, sound);
    }

    // The look is complete before the id is returned, so no caller can show a half-styled text.
    // The setters called with the id alone take nothing from `look`, so those traits are the same
    // for all texts made here.
    int CreateTextDraw(const TextDrawLook& look) override {
        const int id = natives::TextDrawCreate(look.x, look.y, look.text);
        natives::TextDrawAlignment(id);
        natives::TextDrawBackgroundColor(id);
        natives::TextDrawFont(id, look.font);
        natives::TextDrawLetterSize(id, look.letterX, look.letterY);
        natives::TextDrawColor(id, look.colour);
        natives::TextDrawSetOutline(id);
        natives::TextDrawSetProportional(id);
        natives::TextDrawSetShadow(id);
        return id;
    }
    void ShowTextDraw(int playerid, int textDraw) override {
        natives::TextDrawShowForPlayer(playerid, textDraw);
    }
    void HideTextDraw(int playerid, int textDraw) override {
        natives::TextDrawHideForPlayer(playerid, textDraw);
    }
    void HideTextDrawForAll(int textDraw) override { natives::TextDrawHideForAll(textDraw); }
    void SetTextDrawString(int textDraw, const std::string& text) override {
        natives::TextDrawSetString(textDraw, text.c_str());
    }
    void DestroyTextDraw(int textDraw) override { natives::TextDrawDestroy(textDraw); }

    // Only the position of `next` is used; the size comes from `at`. For the finish,
    // PassCheckpoint passes the same checkpoint twice.
    void SetRaceCheckpoint(int playerid, int type, const data::Checkpoint& at,
                           const data::Checkpoint& next) override {
        natives::SetPlayerRaceCheckpoint(playerid, type, at.x, at.y, at.z, next.x, next.y, next.z,
                                         at.size);
    }
    void DisableRaceCheckpoint(int playerid) override {
        natives::DisablePlayerRaceCheckpoint(playerid);
    }
    bool IsInRaceCheckpoint(int playerid) override {
        return natives::IsPlayerInRaceCheckpoint(playerid) != 0;
    }
    // Without an interior the current one is left as it is. A driver is moved by moving the
    // vehicle, since setting the player's own position would take them out of it. The vehicle is
    // linked to the interior as well, because it has one of its own and would otherwise not be
    // seen there.
    void PutAtStart(int playerid, const data::Checkpoint& start,
                    std::optional<int> interior) override {
        if (interior) natives::SetPlayerInterior(playerid, *interior);
        if (natives::IsPlayerInAnyVehicle(playerid) != 0) {
            const int vehicle = natives::GetPlayerVehicleID(playerid);
            if (interior) natives::LinkVehicleToInterior(vehicle, *interior);
            natives::SetVehiclePos(vehicle, start.x, start.y, start.z);
        } else {
            natives::SetPlayerPos(playerid, start.x, start.y, start.z);
        }
    }
    VehicleReading ReadVehicle(int playerid) override {
        const int vehicle = natives::GetPlayerVehicleID(playerid);
        VehicleReading reading;
        reading.model = natives::GetVehicleModel(vehicle);
        // The health comes back through the argument, and the return value only says whether it
        // was read. Check healthRead before relying on the number.
        reading.healthRead = natives::GetVehicleHealth(vehicle, reading.health) != 0;
        return reading;
    }

    // The id belongs to this player's own objects, so DestroyPlayerObject needs the same playerid
    // with it.
    int CreatePlayerObject(int playerid, const data::TrackObject& o) override {
        return natives::CreatePlayerObject(playerid, o.modelId, o.x, o.y, o.z, o.rx, o.ry, o.rz,
                                           o.drawDistance);
    }
    void DestroyPlayerObject(int playerid, int object) override {
        natives::DestroyPlayerObject(playerid, object);
    }
    void SetPVarInt(int playerid, const char* name, int value) override {
        natives::SetPVarInt(playerid, name, value);
    }
};

ServerNatives serverNatives;
// Never null, so Natives() can dereference it unchecked: UseNatives turns a null into the server's
// object.
RaceNatives* installedNatives = &serverNatives;

}  // namespace

RaceNatives& Natives() { return *installedNatives; }

// Takes no ownership: the caller keeps the object alive until another is installed. A reference
// obtained from Natives() earlier still names the previous object.
void UseNatives(RaceNatives* natives) { installedNatives = natives ? natives : &serverNatives; }

}  // namespace kerbo::race
