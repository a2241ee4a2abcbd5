// Scenario runner: reads the scenario line by line and runs each line's
// action. The words and values of a line are in scenario_words, the commands
// in scenario_commands, `wait` and its ticks in realtime_pump; the language
// is a contract, documented here (later work only adds to it).
//
// Where the command and transcript tables leave a point open, kerbo-host
// does what a server does, or what keeps transcripts reproducible:
//
// Lines and words
// - Blank lines and lines whose first non-blank character is # are skipped;
//   words are split at spaces and tabs; a trailing carriage return, and a
//   UTF-8 byte order mark at the start of the file, are dropped.
// - TEXT (cmd, chat, rcon, dialog) is the rest of the line after the one
//   blank that ends the word before it, verbatim; "cmd 0 " passes an empty
//   text, "cmd 0" has too few arguments. Texts and player names are UTF-8,
//   converted to GBK; \xHH (two hex digits) is one raw byte, any other
//   backslash is itself. A text may hold at most 8192 GBK bytes.
// - Integers are 32-bit, decimal or 0x hex, in every position (a negative
//   one not below -2147483648); floats are finite decimals. Player ids are
//   0 .. 499.
// - connect: the name holds at most 24 GBK bytes and no connected player has
//   it already; the id must be free.
// - Errors end the run with status 1 and "line N: message" on stderr: bad
//   lines, and also a state that makes the line impossible (player not
//   connected, id in use, plugin already / not loaded, script already / not
//   loaded, reach or bot without a race checkpoint, edit without an object under
//   edit, a module that cannot be opened, a script heap without room, an
//   allotment that overflowed a script's heap).
//   In an interactive session the error is reported and the session goes on.
//
// Plugin
// - Every command but `plugin load` and `trace` first does the implicit
//   `plugin load` and `script load main interface`, unless a `plugin load`
//   has already happened.
// - Only a plugin whose Supports has 0x10000 gets AmxLoad / AmxUnload. A
//   plugin whose Load returns false is closed again without Unload, as the
//   server drops it; scripts are not offered to it.
// - ProcessTick (Supports flag 0x20000) runs only inside `wait`: every 5 ms of
//   real time and once when the wait ends (`wait 0` ticks once), after the
//   bots of that step have moved. Timers thus fire only within waits,
//   whatever the speed of the machine.
// - `plugin unload` calls Unload and closes the module; the scripts stay, with
//   their callback natives unbound, so they forward nothing any more.
//   A later `plugin load` offers only the scripts loaded after it to AmxLoad
//   (a server loads its plugins before its scripts).
// - At the end of the scenario nothing more is called: no AmxUnload, no
//   Unload (a scenario that wants them says so).
//
// Scripts (the script machine is never kinder than the reference one)
// - `script load NAME [interface] [sorted] [heap CELLS]`, the words after NAME
//   in any order, each at most once. A script's native table holds the 42
//   server natives in the plugin's table order, then the 41 callback natives:
//   the order of first use, unsorted; `sorted` sorts it by name. CELLS (1 ..
//   1048576, default 4096) is the room for heap and stack together.
// - amx_FindNative is a binary search over the table as it is laid out (in an
//   unsorted table it misses most names). amx_SetString, and the server's
//   pushed texts and GetPlayerName, copy through a signed char: bytes of 0x80
//   and up become 0xFFFFFFxx. amx_GetString and the server's natives read a
//   text whose first cell is above 0x00FFFFFF as packed.
// - An amx_Allot larger than the room between heap and stack "succeeds" as
//   the reference's does; the script's natives then do nothing and return 0,
//   and the line ends with the error "NATIVE called after amx_Allot of N
//   cells overflowed the heap of script NAME (F cells free)" (or "...; no
//   native was called after it"). A text the host itself pushes for a
//   callback and that does not fit is the error "the heap of script NAME is
//   full".
//
// Callbacks (forwarded by each interface script, in load order, where the
// plugin registered the callback native; the result line shows the first)
// - connect: OnPlayerConnect(ID). disconnect: OnPlayerDisconnect(ID, 1), then
//   the id is free. death: OnPlayerDeath(ID, 65535, 255).
// - cmd: OnPlayerCommandText(ID, TEXT). chat: OnPlayerText(ID, TEXT).
//   rcon: OnRconCommand(TEXT). click: OnPlayerClickPlayer(ID, CLICKED,
//   SOURCE); CLICKED need not be connected. dialog: OnDialogResponse(ID,
//   DIALOGID, RESPONSE, LISTITEM, TEXT), passed as given.
// - drive / reach: OnPlayerEnterRaceCheckpoint(ID). The inside test is the 3D
//   distance to the checkpoint's centre <= its size, against the checkpoint
//   the player has at the moment of the move.
// - bot ID SPEED: from now on player ID drives itself along its race
//   checkpoints at SPEED units per second (a float above 0; a later `bot`
//   changes it), in the vehicle it drives when it drives one (which moves
//   along). The bot moves only inside `wait`, at every step of the real-time
//   pump (every 5 ms of real time and once at the end), by SPEED times the
//   real time since the step before, straight at the centre of the checkpoint
//   the player has, never past it. Where a move ends inside that checkpoint
//   (the test of drive), OnPlayerEnterRaceCheckpoint(ID) follows, once for
//   each checkpoint the plugin sets (SetPlayerRaceCheckpoint), so a bot
//   standing in a checkpoint the plugin keeps waits there; with what is left
//   of the step it drives on to the next one. It stops for good when the
//   player has no race checkpoint (the finish, leaving, failing) or goes.
//   Bots of one step move in ascending ids. The player must have a race
//   checkpoint when `bot` runs; `bot` itself prints nothing.
// - edit: OnPlayerEditObject(ID, 1, OID, RESPONSE, X, Y, Z, RX, RY, RZ) for the
//   player object under in-game edit; RESPONSE 0 or 1 ends that edit before
//   the call (so the plugin may start another), any other value keeps it.
//   The object itself does not move: the plugin places it. The six values
//   may also be nan, inf or -inf, which a client can send.
// - vehicle, walk, pos, interior, login, gm, privilege and pvar change the
//   world only and forward nothing.
// - Kick prints `kick ID` when called; after the callback that called it has
//   returned (and its result line is printed), the player is disconnected:
//   OnPlayerDisconnect(ID, 2), then the id is free.
//
// Checks (forward nothing; they print one line)
// - check racetime ID MAXMS: the host's own race time for player ID against
//   the time the plugin last announced for that player's name. The host's
//   time runs on its monotonic clock from the start signal (PlayerPlaySound
//   with sound 1057 for the player) to the last OnPlayerEnterRaceCheckpoint
//   the host fired for the player since then (drive or reach, the clock
//   read right before the call). The announced time is the number of the
//   last message to all, in transcript form, that begins "{00EEEE} [赛车] ",
//   holds the name up to " 完成了比赛 " and later "用时: " with a decimal
//   number and "s". A start signal drops the earlier checkpoint time;
//   announcements are kept by name, also across disconnects. Prints
//       check racetime ID ok                when |plugin - host| <= MAXMS ms
//       check racetime ID off: plugin X.XXXs host Y.YYYs      otherwise
//       check racetime ID missing           without an announcement, a start
//                                           signal or a checkpoint call after it
//   MAXMS is 0 or more; player ID must be connected.
//
// Faults (tools/host/fault_injection.h; print nothing themselves)
// - fault NATIVE segv|fpe|call: the plugin's next call of server native
//   NATIVE raises a real fault inside the native (null write, integer
//   division by zero, call through a null pointer), once.
// - crash segv|fpe: kerbo-host faults the same way itself, outside any
//   plugin call; the run ends by the signal unless something catches it.
//
// World (server behaviour the plugin may rely on)
// - Ids: vehicles from 1, text draws from 0 (2048), player objects from 1
//   (999 per player), always the lowest free one; a full table gives 0xFFFF
//   for text draws and objects. GetPlayerVehicleID is 0 on foot.
// - SetPlayerPos takes a driver out of the vehicle; SetVehiclePos moves the
//   driver along. A disconnected player's vehicle stays in the world.
// - A native about an unconnected player or a missing text draw, vehicle or
//   object returns 0 (a creating native 0xFFFF) and prints nothing. Messages are shown whole (no
//   cut at the client's 144 characters): the transcript shows what the plugin sent.
// - GetPlayerName writes at most size-1 bytes and a zero, and returns the
//   number of bytes written.
//
// Transcript
// - Quoted fields escape \\ \" \n \r \t; other control bytes, and bytes that
//   are not GBK, show as \xHH. Floats have three decimals ("-0.000" shows as
//   "0.000"). The Supports value is 0x followed by upper-case hex digits.
// - `trace on` prints one line per server native the plugin calls, before the
//   lines the call itself printed:
//       trace NAME(ARG, ARG, ...) = RESULT
//   Integers in decimal, colours (of SendClientMessage, SendClientMessageToAll,
//   TextDrawColor, TextDrawBackgroundColor) as 0xRRGGBBAA, floats with three
//   decimals, texts quoted, a text at an address outside the script as
//   <bad address N>; by-reference results as &VALUE (the value written, e.g.
//   &1.500 or &"Alice"), or &- when the native wrote nothing. A call with the
//   wrong number of arguments shows as NAME(<N argument bytes>) = 0.
#include "scenario.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "interface_script.h"
#include "pretty.h"
#include "scenario_commands.h"
#include "scenario_words.h"
#include "transcript.h"

namespace kerbo::hostsim {

int RunScenario(std::istream& in, const RunOptions& options) {
    CommandTable commands(options.pluginPath);
    std::string raw;
    int number = 0;
    for (;;) {
        if (options.interactive) {
            std::fputs("kerbo> ", stderr);
            std::fflush(stderr);
        }
        if (!std::getline(in, raw)) {
            if (options.interactive) std::fputs("\n", stderr);
            break;
        }
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (number == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
        const Line line = Split(raw);
        // What a person typed is on the screen already.
        if (PrettyTranscript() && !options.interactive) Emit(PrettyScenarioLine(raw));
        if (Skipped(line)) continue;
        try {
            bool needsStart = true;
            const Action action = commands.parse(line, &needsStart);
            if (needsStart) commands.startIfNeeded();
            action();
            if (const std::optional<std::string> overflow = TakeHeapOverflow()) Fail(*overflow);
            FlushTranscript();
        } catch (const std::runtime_error& error) {
            FlushTranscript();
            std::fprintf(stderr, "line %d: %s\n", number, error.what());
            if (!options.interactive) return 1;
        }
    }
    FlushTranscript();
    return 0;
}

}  // namespace kerbo::hostsim
