// The server natives the race uses, in the race's own terms. The race reaches
// the server only through the RaceNatives it is given: the server's by
// default, a plain fake in a test that races without a script machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/track.h"

namespace kerbo::race {

struct TextDrawLook {
    float x, y;
    const char* text;
    int font;
    float letterX, letterY;
    std::int32_t colour;  // RGBA
};

// What the server says of the vehicle a player sits in (vehicle 0 on foot).
struct VehicleReading {
    std::int32_t model = 0;
    float health = 0.0f;
    bool healthRead = false;  // false: the server gave no health
};

class RaceNatives {
public:
    virtual ~RaceNatives() = default;

    virtual std::string PlayerName(int playerid) = 0;
    virtual void SendClientMessage(int playerid, const std::string& text) = 0;
    virtual void SendClientMessageToAll(const std::string& text) = 0;
    virtual void GameTextForPlayer(int playerid, const std::string& text) = 0;
    // At the player's own position.
    virtual void PlaySound(int playerid, int sound) = 0;

    // A global text draw of that look, with the race's fixed alignment,
    // background, outline, proportion and shadow.
    virtual int CreateTextDraw(const TextDrawLook& look) = 0;
    virtual void ShowTextDraw(int playerid, int textDraw) = 0;
    virtual void HideTextDraw(int playerid, int textDraw) = 0;
    virtual void HideTextDrawForAll(int textDraw) = 0;
    virtual void SetTextDrawString(int textDraw, const std::string& text) = 0;
    virtual void DestroyTextDraw(int textDraw) = 0;

    virtual void SetRaceCheckpoint(int playerid, int type, const data::Checkpoint& at,
                                   const data::Checkpoint& next) = 0;
    virtual void DisableRaceCheckpoint(int playerid) = 0;
    virtual bool IsInRaceCheckpoint(int playerid) = 0;
    // The player, or the vehicle they drive, to `start`; into `interior`
    // first when there is one.
    virtual void PutAtStart(int playerid, const data::Checkpoint& start,
                            std::optional<int> interior) = 0;
    virtual VehicleReading ReadVehicle(int playerid) = 0;

    virtual int CreatePlayerObject(int playerid, const data::TrackObject& object) = 0;
    virtual void DestroyPlayerObject(int playerid, int object) = 0;
    virtual void SetPVarInt(int playerid, const char* name, int value) = 0;
};

// The natives the race calls: the server's unless a test handed others.
RaceNatives& Natives();
// `natives` outlives its use; nullptr is the server's again.
void UseNatives(RaceNatives* natives);

}  // namespace kerbo::race
