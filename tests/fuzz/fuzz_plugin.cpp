// Random sequences of callbacks and dialog responses through the whole
// plugin, as the interface script calls the callback natives: connects and
// disconnects, deaths, chat and commands, checkpoints, console commands,
// dialog responses to every identifier, clicks and object edits, with any
// ids, texts and floats, and time going by.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

#include "data/track_catalogue.h"
#include "fuzz_support.h"
#include "host/dialog_ids.h"
#include "host/invoker.h"
#include "store/store.h"

namespace {

using kerbo::abi::cell;

// Four equally likely picks. An identifier drawn from all integers would hardly ever fall in the
// player or editor range, so two of the picks draw from those ranges directly.
int DialogId(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return input.ConsumeIntegralInRange<int>(kerbo::host::kFirstPlayerDialog,
                                                     kerbo::host::kLastPlayerDialog);
        case 1:
            return input.ConsumeIntegralInRange<int>(kerbo::host::kFirstEditorDialog,
                                                     kerbo::host::kLastEditorDialog);
        case 2:
            return input.ConsumeIntegral<int>();
        default:
            return input.ConsumeIntegralInRange<int>(-1, 3);
    }
}

// One draw in four is an odd value: NaN, an infinity, negative zero, or 3.4e38, which is close
// enough to the float maximum that doubling it overflows. The others stay within 5000 of zero.
cell FloatCell(FuzzedDataProvider& input) {
    static const float kOdd[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 3.4e38f, -0.0f};
    float value = 0.0f;
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0) {
        value = kOdd[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kOdd) - 1)];
    } else {
        value = input.ConsumeFloatingPointInRange<float>(-5000.0f, 5000.0f);
    }
    return kerbo::hostsim::FloatToCell(value);
}

}  // namespace

// Return values of the natives are ignored: a run fails only by a crash, an abort or a sanitizer
// report. The reset comes first because it clears the module state and empties the track and
// player directories, so the tracks must be added after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerbo;
    fuzz::FuzzServer& server = fuzz::FuzzServer::Get();
    server.Reset();
    data::AppendTrack(fuzz::MakeTrack("Alpha", 5));
    data::AppendTrack(fuzz::MakeTrack("Beta", 2));
    // Only Alpha is saved explicitly here. A failed save means the setup is broken, not the input,
    // and stops the run.
    if (!store::SaveTrack("Alpha", store::TrackChange::kEdited)) std::abort();
    FuzzedDataProvider input(data, size);
    // In one input of eight, even ids carry a random name, possibly empty, and odd ids are Bob, as
    // names go by id modulo their count. The next reset puts the usual four back.
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
        fuzz::PlayerNames() = {input.ConsumeRandomLengthString(30), "Bob"};
    }

    // Once the bytes run out, each ranged draw gives its lowest value, so going on would only
    // repeat connects. The cap of 64 bounds the time one input takes.
    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps) {
        const int playerid = fuzz::PlayerId(input);
        switch (input.ConsumeIntegralInRange<int>(0, 11)) {
            case 0:
                server.Call("n_OnPlayerConnect", {playerid});
                break;
            case 1:
                server.Call("n_OnPlayerDisconnect", {playerid, input.ConsumeIntegral<int>()});
                break;
            case 2:
                // A braced list is evaluated left to right, so the draws keep a fixed order and an
                // input replays as the same calls.
                server.Call("n_OnPlayerDeath",
                            {playerid, fuzz::PlayerId(input), input.ConsumeIntegral<int>()});
                break;
            case 3:
                // The 0 holds the place of the text: CallWithTexts puts the pushed text's address
                // at position 1.
                server.CallWithTexts("n_OnPlayerText", {playerid, 0},
                                     {{1, input.ConsumeRandomLengthString(1100)}});
                break;
            case 4:
                server.CallWithTexts("n_OnPlayerCommandText", {playerid, 0},
                                     {{1, fuzz::CommandText(input)}});
                break;
            case 5:
                server.Call("n_OnPlayerEnterRaceCheckpoint", {playerid});
                break;
            case 6:
                server.CallWithTexts("n_OnRconCommand", {0},
                                     {{0, input.ConsumeRandomLengthString(60)}});
                break;
            case 7: {
                const int dialogid = DialogId(input);
                const int response = input.ConsumeIntegralInRange<int>(-1, 2);
                const int listitem = input.ConsumeIntegralInRange<int>(-2, 40);
                // No check is made that this player was shown the dialog, so answers also arrive
                // unasked, with responses and list items outside the usual values.
                server.CallWithTexts("n_OnDialogResponse",
                                     {playerid, dialogid, response, listitem, 0},
                                     {{4, input.ConsumeRandomLengthString(1100)}});
                break;
            }
            case 8:
                server.Call("n_OnPlayerClickPlayer",
                            {playerid, fuzz::PlayerId(input), input.ConsumeIntegral<int>()});
                break;
            case 9: {
                std::vector<cell> args = {playerid, input.ConsumeIntegralInRange<int>(0, 1),
                                          input.ConsumeIntegral<int>(),
                                          input.ConsumeIntegralInRange<int>(-1, 3)};
                // Six floats follow the four integers, ten arguments in all.
                for (int i = 0; i < 6; ++i) args.push_back(FloatCell(input));
                server.Call("n_OnPlayerEditObject", args);
                break;
            }
            case 10:
                server.CallWithTexts("n_OnRconLoginAttempt", {0, 0, input.ConsumeIntegral<int>()},
                                     {{0, input.ConsumeRandomLengthString(20)},
                                      {1, input.ConsumeRandomLengthString(80)}});
                break;
            default:
                // At most 400 seconds, run as up to 4000 ticks of 100 ms. One draw can pass the
                // 300 s limit of a MakeTrack level; the 600 s one takes at least two.
                server.AdvanceBy(input.ConsumeIntegralInRange<std::int64_t>(0, 400'000'000));
                break;
        }
    }
    return 0;
}
