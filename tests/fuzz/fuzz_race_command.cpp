// The "/r" interpreter on any text from any player, in any state: players in
// and out of events and build mode, logged in or not, game masters or not,
// maintenance on or off, checkpoints passed and time going by in between.
#include <fuzzer/FuzzedDataProvider.h>

#include "commands/race_command.h"
#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "fuzz_support.h"
#include "host/maintenance.h"
#include "race/event.h"
#include "race/finish.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerbo;
    fuzz::FuzzServer& server = fuzz::FuzzServer::Get();
    server.Reset();
    FuzzedDataProvider input(data, size);
    data::AppendTrack(fuzz::MakeTrack("Alpha", 5));
    data::AppendTrack(fuzz::MakeTrack("Beta", 2));
    host::maintenanceMode = input.ConsumeBool();
    for (int p = 0; p < 8; ++p) {
        fuzz::playerFlags[p] = input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
        data::PlayerSlot& slot = data::PlayerSlotTable[static_cast<std::size_t>(p)];
        slot.buildMode = input.ConsumeIntegralInRange<int>(0, 7) == 0;
        slot.browserOffset = input.ConsumeIntegralInRange<int>(-1, 20);
    }

    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps) {
        const int playerid = fuzz::PlayerId(input);
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                // Any progress, also one no pick-up leads to.
                if (race::Event* event = race::EventOfPlayer(playerid)) {
                    if (race::Participant* racer = race::FindParticipant(*event, playerid)) {
                        racer->checkpoint = input.ConsumeIntegralInRange<int>(-2, 6);
                    }
                }
                race::OnPlayerEnterRaceCheckpoint(playerid);
                break;
            case 1:
                server.AdvanceBy(input.ConsumeIntegralInRange<std::int64_t>(0, 400'000'000));
                break;
            default:
                commands::RaceCommand(playerid, fuzz::CommandText(input).c_str());
                break;
        }
    }
    return 0;
}
