// A fixture for the race-event tests: a fresh server directory, a fake clock
// driving the module's timer queue, and the shared test world (kerbo-host's
// world model, players 0..9 connected as "P<id>") whose natives answer the
// plugin; every call goes to a transcript, stamped with the fake time:
// "5000 TextDrawSetString 1 ~r~Go! Go! Go!".
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/player_slot.h"
#include "data/settings.h"
#include "data/track_catalogue.h"
#include "data_files_fixture.h"
#include "fake_server.h"
#include "host/amx_calls.h"
#include "host/module_state.h"
#include "platform/clock.h"
#include "plugin/slot_reset.h"
#include "race/event.h"
#include "race_values.h"
#include "store/store.h"
#include "support/fake_clock.h"

namespace kerbo::testing {

class RaceTest : public DataFilesTest {
public:
    void SetUp() override {
        DataFilesTest::SetUp();
        UseLevels(3);
        data::settings.playerLevelThresholds = {100, 200, 300};
        platform::SetClockSource(&clock);
        server = std::make_unique<FakeServer>();
        server->Observe([this](host::NativeId id, abi::Amx* amx, const abi::cell* params) {
            transcript.push_back(std::to_string(platform::NowMilliseconds()) + " " +
                                 Describe(id, amx, params));
        });
        // Connected players: fresh slots whose (new) profiles are loaded.
        for (int id = 0; id < 10; ++id) {
            plugin::ResetSlotOfPlayer(id);
            data::PlayerSlotTable[static_cast<std::size_t>(id)].profileLoaded = true;
        }
        transcript.clear();
    }

    void TearDown() override {
        server.reset();
        platform::SetClockSource(nullptr);
        DataFilesTest::TearDown();
    }

    static data::Track MakeTrack(const std::string& name, int checkpoints = 3,
                                 std::vector<data::TrackObject> objects = {}) {
        return RaceTrack(name, checkpoints, std::move(objects));
    }

    int AddTrack(const data::Track& track) { return AddStoredTrack(track); }

    // Creates an event of `players` (the first creates it), as "/r start"
    // and "/r join" do, and forgets the transcript.
    race::Event& MakeEvent(int trackIndex, int level, std::vector<int> players) {
        race::Event& event = race::CreateEvent(players.front(), trackIndex, level);
        for (int p : players) race::JoinEvent(event, p);
        transcript.clear();
        return event;
    }

    void RunFor(std::int64_t ms) { RunTimersFor(clock, ms); }

    // Transcript lines whose call (after the time stamp) starts with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : transcript) {
            if (line.compare(line.find(' ') + 1, prefix.size(), prefix) == 0) found.push_back(line);
        }
        return found;
    }
    // The same, without the time stamps.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines(prefix))
            found.push_back(line.substr(line.find(' ') + 1));
        return found;
    }

    data::PlayerSlot& Slot(int id) { return data::PlayerSlotTable[static_cast<std::size_t>(id)]; }
    int PVar(int id, const std::string& name) const {
        const hostsim::Player& p = hostsim::PlayerSlot(id);
        const auto it = p.pvars.find(name);
        return it == p.pvars.end() ? 0 : it->second;
    }

    // The world, as the tests set it up.
    // Text draw ids start at 0 again.
    static void FreshTextDraws() { hostsim::ResetTextDraws(); }
    // The player stands at the centre of their race checkpoint.
    static void StandInCheckpoint(int id) {
        const hostsim::Player& p = hostsim::PlayerSlot(id);
        if (p.checkpoint) hostsim::MovePlayer(id, p.checkpoint->centre);
    }
    // The player drives vehicle `vehicle` (made when missing) of this model
    // and health.
    static void Drive(int id, int vehicle, int model = 0, float health = 1000.0f) {
        if (hostsim::ExistingVehicle(vehicle) == nullptr) {
            hostsim::PlaceVehicle(vehicle, model, health);
        }
        hostsim::Vehicle& v = *hostsim::ExistingVehicle(vehicle);
        v.model = model;
        v.health = health;
        if (v.driver >= 0) hostsim::LeaveVehicle(v.driver);
        hostsim::EnterVehicle(id, vehicle);
    }
    static void OnFoot(int id) { hostsim::LeaveVehicle(id); }

    platform::FakeClock clock;
    std::unique_ptr<FakeServer> server;
    std::vector<std::string> transcript;

private:
    static std::string Number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    // Argument kinds per native: i int, h hex, f float, s text, r reference
    // (not shown), x not shown.
    static const char* Kinds(host::NativeId id) {
        using N = host::NativeId;
        switch (id) {
            case N::SendClientMessage:
                return "ixs";
            case N::SendClientMessageToAll:
                return "xs";
            case N::GameTextForPlayer:
                return "isii";
            case N::TextDrawCreate:
                return "ffs";
            case N::TextDrawLetterSize:
                return "iff";
            case N::TextDrawColor:
            case N::TextDrawBackgroundColor:
                return "ih";
            case N::TextDrawSetString:
                return "is";
            case N::ShowPlayerDialog:
                return "iiixsss";
            case N::SetPlayerPos:
            case N::SetVehiclePos:
                return "ifff";
            case N::GetPlayerPos:
                return "irrr";
            case N::GetPlayerName:
                return "irx";
            case N::PlayerPlaySound:
                return "iixxx";
            case N::SetPlayerRaceCheckpoint:
                return "iifffffff";
            case N::GetVehicleHealth:
                return "ir";
            case N::CreatePlayerObject:
                return "iifffffff";
            case N::SetPlayerObjectPos:
            case N::SetPlayerObjectRot:
                return "iifff";
            case N::GetPVarInt:
                return "is";
            case N::SetPVarInt:
                return "isi";
            default:
                return "iiiiiiiiii";
        }
    }

    std::string Describe(host::NativeId id, abi::Amx* amx, const abi::cell* params) const {
        std::string text = host::NativeName(id);
        const int count = static_cast<int>(params[0] / sizeof(abi::cell));
        const char* kinds = Kinds(id);
        for (int i = 0; i < count && kinds[i] != '\0'; ++i) {
            const abi::cell arg = params[i + 1];
            char hex[16];
            switch (kinds[i]) {
                case 'i':
                    text += " " + std::to_string(arg);
                    break;
                case 'h':
                    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(arg));
                    text += std::string(" ") + hex;
                    break;
                case 'f':
                    text += " " + Number(host::CellFloat(arg));
                    break;
                case 's':
                    text += " " + FakeServer::TextAt(amx, arg);
                    break;
                default:
                    break;
            }
        }
        return text;
    }
};

}  // namespace kerbo::testing
