// Scenario runner.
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
//   loaded, reach without a race checkpoint, edit without an object under
//   edit, a module that cannot be opened, a script heap without room).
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
//   real time and once when the wait ends (`wait 0` ticks once). Timers thus
//   fire only within waits, whatever the speed of the machine.
// - `plugin unload` calls Unload and closes the module; the scripts stay, with
//   their callback natives unbound, so they forward nothing any more.
//   A later `plugin load` offers only the scripts loaded after it to AmxLoad
//   (a server loads its plugins before its scripts).
// - At the end of the scenario nothing more is called: no AmxUnload, no
//   Unload (a scenario that wants them says so).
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
// - edit: OnPlayerEditObject(ID, 1, OID, RESPONSE, X, Y, Z, RX, RY, RZ) for the
//   player object under in-game edit; RESPONSE 0 or 1 ends that edit before
//   the call (so the plugin may start another), any other value keeps it.
//   The object itself does not move: the plugin places it.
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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fault_injection.h"
#include "interface_script.h"
#include "plugin_loader.h"
#include "race_timing.h"
#include "server_natives.h"
#include "transcript.h"
#include "world.h"

namespace kerbo::host {
namespace {

using Action = std::function<void()>;

constexpr std::size_t kMaxTextBytes = 8192;
constexpr int kReasonQuit = 1;
constexpr int kReasonKick = 2;
constexpr int kNoKiller = 0xFFFF;
constexpr int kDeathReasonSuicide = 255;
constexpr auto kTickInterval = std::chrono::milliseconds(5);

struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& message) { throw LineError(message); }

struct Word {
    std::string_view text;
    std::size_t end;  // offset just past the word in the line
};

struct Line {
    std::string_view raw;
    std::vector<Word> words;

    std::string_view word(std::size_t i) const { return words[i].text; }
    std::size_t size() const { return words.size(); }

    // The rest of the line after word `i` and the blank that ends it.
    std::string_view restAfter(std::size_t i) const {
        const std::size_t end = words[i].end;
        if (end >= raw.size()) Fail("too few arguments for " + std::string(word(0)));
        return raw.substr(end + 1);
    }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Line Split(std::string_view raw) {
    Line line{raw, {}};
    std::size_t i = 0;
    while (i < raw.size()) {
        while (i < raw.size() && IsBlank(raw[i])) ++i;
        if (i == raw.size()) break;
        const std::size_t start = i;
        while (i < raw.size() && !IsBlank(raw[i])) ++i;
        line.words.push_back(Word{raw.substr(start, i - start), i});
    }
    return line;
}

void Arity(const Line& line, std::size_t least, std::size_t most) {
    if (line.size() < least || line.size() > most) {
        Fail("wrong number of arguments for " + std::string(line.word(0)));
    }
}

// --- Values -----------------------------------------------------------------

// A word as an error message shows it: control bytes (a zero byte would end
// the message) as \xHH.
std::string Shown(std::string_view word) {
    std::string shown;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown.push_back(c);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", byte);
        shown += escape;
    }
    return shown;
}

[[noreturn]] void BadNumber(std::string_view word) { Fail("bad number \"" + Shown(word) + "\""); }

abi::cell Integer(std::string_view word) {
    std::string_view digits = word;
    bool negative = false;
    if (digits.starts_with('-') || digits.starts_with('+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Checked on the whole word: a zero byte must not end the number early.
    const bool wellFormed =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
            return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                              : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    errno = 0;
    const unsigned long long magnitude =
        wellFormed ? std::strtoull(std::string(digits).c_str(), nullptr, base) : 0;
    const bool complete = wellFormed && errno == 0;
    // Hex may spell the full 32 bits (0xFFFFFFFF); a negative number, hex or
    // decimal, goes down to -2147483648 and never wraps round.
    const unsigned long long limit =
        negative ? 0x80000000ull : (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull);
    if (!complete || magnitude > limit) BadNumber(word);
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<abi::cell>(negative ? 0u - bits : bits);
}

float Float(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const bool isHexOrWord = text.find_first_of("xXnNiI") != std::string::npos;
    const bool whole = !text.empty() && end == text.c_str() + text.size();
    if (!whole || isHexOrWord || !std::isfinite(static_cast<float>(value))) BadNumber(word);
    return static_cast<float>(value);
}

int PlayerId(std::string_view word) {
    const abi::cell id = Integer(word);
    if (id < 0 || id >= kMaxPlayers) {
        Fail("player id " + std::to_string(id) + " outside 0..499");
    }
    return id;
}

int Flag(const Line& line, std::size_t i) {
    if (line.size() <= i) return 1;
    const abi::cell value = Integer(line.word(i));
    if (value != 0 && value != 1) BadNumber(line.word(i));
    return value;
}

std::string Text(std::string_view text) {
    std::string gbk;
    if (!ScenarioTextToGbk(text, &gbk)) Fail("text has no GBK form: " + std::string(text));
    if (gbk.size() > kMaxTextBytes) {
        Fail("text longer than " + std::to_string(kMaxTextBytes) + " bytes");
    }
    return gbk;
}

Vec3 Position(const Line& line, std::size_t first) {
    return Vec3{Float(line.word(first)), Float(line.word(first + 1)), Float(line.word(first + 2))};
}

Player& Connected(int id) {
    Player* p = ConnectedPlayer(id);
    if (p == nullptr) Fail("player " + std::to_string(id) + " not connected");
    return *p;
}

// --- Calls into the plugin ----------------------------------------------------

void FreeAfterDisconnect(int id, int reason) {
    ForwardCallback("n_OnPlayerDisconnect", {CallbackArg::Cell(id), CallbackArg::Cell(reason)});
    FreePlayer(id);
}

// Disconnects the players kicked during the call that just returned, and
// those kicked while they go.
void DisconnectKicked() {
    while (const std::optional<int> id = NextKick()) {
        const Player* p = ConnectedPlayer(*id);
        if (p == nullptr || !p->kickPending) continue;
        FreeAfterDisconnect(*id, kReasonKick);
    }
}

void Forward(const char* native, const std::vector<CallbackArg>& args,
             const std::string& resultLabel = {}) {
    const std::optional<abi::cell> result = ForwardCallback(native, args);
    if (result && !resultLabel.empty()) {
        Emit("result " + resultLabel + " " + std::to_string(*result));
    }
    DisconnectKicked();
}

// --- The runner -------------------------------------------------------------

class Runner {
public:
    explicit Runner(const RunOptions& options) : options_(options) {}

    // Parses a line into its action; throws LineError for a malformed line.
    // Sets *needsStart when the implicit start must come first.
    Action parse(const Line& line, bool* needsStart);
    void startIfNeeded();

private:
    void loadPlugin() {
        if (PluginLoaded()) Fail("plugin already loaded");
        pluginLoadDone_ = true;
        std::string error;
        if (!LoadPlugin(options_.pluginPath, &error)) Fail(error);
        DisconnectKicked();
    }

    Action parsePlugin(const Line& line);
    Action parseScript(const Line& line);
    Action parseShow(const Line& line);
    Action parsePlayerCommand(const Line& line);
    Action parseCheck(const Line& line);

    const RunOptions& options_;
    bool pluginLoadDone_ = false;
};

void Runner::startIfNeeded() {
    if (pluginLoadDone_) return;
    loadPlugin();
    LoadScript("main", true);
    DisconnectKicked();
}

Action Runner::parsePlugin(const Line& line) {
    Arity(line, 2, 2);
    if (line.word(1) == "load") return [this] { loadPlugin(); };
    if (line.word(1) == "unload") {
        return [] {
            if (!PluginLoaded()) Fail("plugin not loaded");
            UnloadPlugin();
            UnbindCallbackNatives();
            DisconnectKicked();
        };
    }
    Fail("plugin takes load or unload");
}

Action Runner::parseScript(const Line& line) {
    Arity(line, 3, 4);
    const std::string name(line.word(2));
    if (line.word(1) == "load") {
        if (line.size() == 4 && line.word(3) != "interface") {
            Fail("script load takes NAME [interface]");
        }
        const bool interface = line.size() == 4;
        return [name, interface] {
            if (ScriptLoaded(name)) Fail("script " + name + " already loaded");
            LoadScript(name, interface);
            DisconnectKicked();
        };
    }
    if (line.word(1) == "unload" && line.size() == 3) {
        return [name] {
            if (!ScriptLoaded(name)) Fail("script " + name + " not loaded");
            UnloadScript(name);
            DisconnectKicked();
        };
    }
    Fail("script takes load NAME [interface] or unload NAME");
}

void ShowPlayer(int id) {
    const Player& p = Connected(id);
    const std::string prefix = "player " + std::to_string(id) + " ";
    std::string line = prefix + QuoteGbk(p.name) + " pos " + FormatFloat(p.pos.x) + " " +
                       FormatFloat(p.pos.y) + " " + FormatFloat(p.pos.z) + " interior " +
                       std::to_string(p.interior) + " vehicle ";
    if (const Vehicle* v = ExistingVehicle(p.vehicle)) {
        line += std::to_string(p.vehicle) + " " + std::to_string(v->model) + " " +
                FormatFloat(v->health);
    } else {
        line += "none";
    }
    Emit(line);
    if (p.checkpoint) {
        const RaceCheckpoint& cp = *p.checkpoint;
        Emit(prefix + "checkpoint " + std::to_string(cp.type) + " " + FormatFloat(cp.centre.x) +
             " " + FormatFloat(cp.centre.y) + " " + FormatFloat(cp.centre.z) + " " +
             FormatFloat(cp.next.x) + " " + FormatFloat(cp.next.y) + " " + FormatFloat(cp.next.z) +
             " " + FormatFloat(cp.size));
    } else {
        Emit(prefix + "checkpoint none");
    }
    for (int td : p.textDraws) {
        Emit(prefix + "textdraw " + std::to_string(td) + " " +
             QuoteGbk(ExistingTextDraw(td)->text));
    }
    for (const auto& [oid, o] : p.objects) {
        Emit(prefix + "object " + std::to_string(oid) + " " + std::to_string(o.model) + " " +
             FormatFloat(o.pos.x) + " " + FormatFloat(o.pos.y) + " " + FormatFloat(o.pos.z) + " " +
             FormatFloat(o.rot.x) + " " + FormatFloat(o.rot.y) + " " + FormatFloat(o.rot.z) + " " +
             FormatFloat(o.drawDistance));
    }
    for (const auto& [name, value] : p.pvars) {
        Emit(prefix + "pvar " + EscapeGbk(name) + " " + std::to_string(value));
    }
}

Action Runner::parseShow(const Line& line) {
    Arity(line, 2, 2);
    if (line.word(1) == "textdraws") {
        return [] {
            for (int id : TextDrawIds()) {
                Emit("textdraw " + std::to_string(id) + " " + QuoteGbk(ExistingTextDraw(id)->text));
            }
        };
    }
    const int id = PlayerId(line.word(1));
    return [id] { ShowPlayer(id); };
}

void Wait(int ms) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    if (!PluginWantsTicks()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    auto next = start + kTickInterval;
    for (;;) {
        const auto tick = std::min(next, deadline);
        std::this_thread::sleep_until(tick);
        TickPlugin();
        DisconnectKicked();
        FlushTranscript();
        if (tick >= deadline || !PluginWantsTicks()) break;
        next += kTickInterval;
    }
}

std::string Label(const char* what, int id) { return std::string(what) + " " + std::to_string(id); }

// Commands about one player: `NAME ID ...`.
Action Runner::parsePlayerCommand(const Line& line) {
    const std::string_view command = line.word(0);
    static const std::set<std::string_view> kPlayerCommands = {
        "connect", "disconnect", "login",  "gm",    "privilege", "pvar",
        "cmd",     "chat",       "dialog", "click", "death",     "vehicle",
        "walk",    "pos",        "drive",  "reach", "interior",  "edit"};
    if (kPlayerCommands.count(command) == 0)
        Fail("unknown command \"" + std::string(command) + "\"");
    if (line.size() < 2) Fail("wrong number of arguments for " + std::string(command));
    const int id = PlayerId(line.word(1));

    if (command == "connect") {
        Arity(line, 3, 3);
        const std::string name = Text(line.word(2));
        if (name.size() > static_cast<std::size_t>(kMaxNameBytes)) {
            Fail("name longer than 24 bytes");
        }
        return [id, name] {
            if (ConnectedPlayer(id) != nullptr)
                Fail("player " + std::to_string(id) + " already connected");
            if (NameInUse(name)) Fail("name " + QuoteGbk(name) + " already in use");
            ConnectPlayer(id, name);
            Forward("n_OnPlayerConnect", {CallbackArg::Cell(id)});
        };
    }
    if (command == "disconnect") {
        Arity(line, 2, 2);
        return [id] {
            Connected(id);
            FreeAfterDisconnect(id, kReasonQuit);
            DisconnectKicked();
        };
    }
    static const std::map<std::string_view, const char*> kFlagVariables = {
        {"login", "Kerbo_PlayerLogged"},
        {"gm", "Kerbo_PlayerGameMaster"},
        {"privilege", "Kerbo_PlayerPrivilege"},
    };
    if (const auto flag = kFlagVariables.find(command); flag != kFlagVariables.end()) {
        Arity(line, 2, 3);
        const int value = Flag(line, 2);
        const std::string variable = flag->second;
        return [id, variable, value] { Connected(id).pvars[variable] = value; };
    }
    if (command == "pvar") {
        Arity(line, 4, 4);
        const std::string variable = Text(line.word(2));
        const abi::cell value = Integer(line.word(3));
        return [id, variable, value] { Connected(id).pvars[variable] = value; };
    }
    if (command == "cmd" || command == "chat") {
        const std::string text = Text(line.restAfter(1));
        const bool isCommand = command == "cmd";
        return [id, text, isCommand] {
            Connected(id);
            const std::vector<CallbackArg> args = {CallbackArg::Cell(id), CallbackArg::Text(text)};
            if (isCommand) {
                Forward("n_OnPlayerCommandText", args, Label("cmd", id));
            } else {
                Forward("n_OnPlayerText", args);
            }
        };
    }
    if (command == "dialog") {
        if (line.size() < 5) Fail("wrong number of arguments for dialog");
        const abi::cell dialogId = Integer(line.word(2));
        const abi::cell response = Integer(line.word(3));
        const abi::cell listItem = Integer(line.word(4));
        const std::string text = line.words[4].end < line.raw.size() ? Text(line.restAfter(4)) : "";
        return [=] {
            Connected(id);
            Forward(
                "n_OnDialogResponse",
                {CallbackArg::Cell(id), CallbackArg::Cell(dialogId), CallbackArg::Cell(response),
                 CallbackArg::Cell(listItem), CallbackArg::Text(text)},
                Label("dialog", id));
        };
    }
    if (command == "click") {
        Arity(line, 3, 4);
        const int clicked = PlayerId(line.word(2));
        const abi::cell source = line.size() == 4 ? Integer(line.word(3)) : 0;
        return [=] {
            Connected(id);
            Forward("n_OnPlayerClickPlayer",
                    {CallbackArg::Cell(id), CallbackArg::Cell(clicked), CallbackArg::Cell(source)},
                    Label("click", id));
        };
    }
    if (command == "death") {
        Arity(line, 2, 2);
        return [id] {
            Connected(id);
            Forward("n_OnPlayerDeath", {CallbackArg::Cell(id), CallbackArg::Cell(kNoKiller),
                                        CallbackArg::Cell(kDeathReasonSuicide)});
        };
    }
    if (command == "vehicle") {
        Arity(line, 3, 4);
        const abi::cell model = Integer(line.word(2));
        const float health = line.size() == 4 ? Float(line.word(3)) : 1000.0f;
        return [=] {
            Connected(id);
            if (EnterNewVehicle(id, model, health) == 0) Fail("no free vehicle id");
        };
    }
    if (command == "walk") {
        Arity(line, 2, 2);
        return [id] {
            Connected(id);
            LeaveVehicle(id);
        };
    }
    if (command == "pos" || command == "drive") {
        Arity(line, 5, 5);
        const Vec3 to = Position(line, 2);
        const bool drive = command == "drive";
        return [=] {
            Player& p = Connected(id);
            const bool wasInside = InsideRaceCheckpoint(p, p.pos);
            MovePlayer(id, to);
            if (drive && !wasInside && InsideRaceCheckpoint(p, to)) {
                NoteCheckpointCallback(id);
                Forward("n_OnPlayerEnterRaceCheckpoint", {CallbackArg::Cell(id)});
            }
        };
    }
    if (command == "reach") {
        Arity(line, 2, 2);
        return [id] {
            Player& p = Connected(id);
            if (!p.checkpoint) Fail("player " + std::to_string(id) + " has no race checkpoint");
            MovePlayer(id, p.checkpoint->centre);
            NoteCheckpointCallback(id);
            Forward("n_OnPlayerEnterRaceCheckpoint", {CallbackArg::Cell(id)});
        };
    }
    if (command == "interior") {
        Arity(line, 3, 3);
        const abi::cell interior = Integer(line.word(2));
        return [id, interior] { Connected(id).interior = interior; };
    }
    if (command == "edit") {
        Arity(line, 9, 9);
        const abi::cell response = Integer(line.word(2));
        const Vec3 pos = Position(line, 3);
        const Vec3 rot = Position(line, 6);
        return [=] {
            Player& p = Connected(id);
            const int object = p.editingObject;
            if (object == 0) Fail("player " + std::to_string(id) + " edits no object");
            if (response == 0 || response == 1) p.editingObject = 0;
            Forward(
                "n_OnPlayerEditObject",
                {CallbackArg::Cell(id), CallbackArg::Cell(1), CallbackArg::Cell(object),
                 CallbackArg::Cell(response), CallbackArg::Float(pos.x), CallbackArg::Float(pos.y),
                 CallbackArg::Float(pos.z), CallbackArg::Float(rot.x), CallbackArg::Float(rot.y),
                 CallbackArg::Float(rot.z)},
                Label("edit", id));
        };
    }
    Fail("unknown command \"" + std::string(command) + "\"");
}

Action Runner::parseCheck(const Line& line) {
    Arity(line, 4, 4);
    if (line.word(1) != "racetime") Fail("check takes racetime ID MAXMS");
    const int id = PlayerId(line.word(2));
    const abi::cell maxMs = Integer(line.word(3));
    if (maxMs < 0) BadNumber(line.word(3));
    return [id, maxMs] {
        Connected(id);
        Emit(CheckRaceTime(id, maxMs));
    };
}

Action Runner::parse(const Line& line, bool* needsStart) {
    const std::string_view command = line.word(0);
    *needsStart = true;
    if (command == "plugin") {
        Action action = parsePlugin(line);
        *needsStart = line.word(1) != "load";
        return action;
    }
    if (command == "trace") {
        *needsStart = false;
        Arity(line, 2, 2);
        if (line.word(1) != "on" && line.word(1) != "off") Fail("trace takes on or off");
        const bool on = line.word(1) == "on";
        return [on] { SetNativeTrace(on); };
    }
    if (command == "script") return parseScript(line);
    if (command == "show") return parseShow(line);
    if (command == "rcon") {
        const std::string text = Text(line.restAfter(0));
        return [text] { Forward("n_OnRconCommand", {CallbackArg::Text(text)}, "rcon"); };
    }
    if (command == "wait") {
        Arity(line, 2, 2);
        const abi::cell ms = Integer(line.word(1));
        if (ms < 0) BadNumber(line.word(1));
        return [ms] { Wait(ms); };
    }
    if (command == "check") return parseCheck(line);
    if (command == "fault" || command == "crash") {
        std::vector<std::string_view> words;
        for (std::size_t i = 0; i < line.size(); ++i) words.push_back(line.word(i));
        return ParseFaultCommand(words);
    }
    return parsePlayerCommand(line);
}

bool Skipped(const Line& line) { return line.size() == 0 || line.word(0)[0] == '#'; }

}  // namespace

int RunScenario(std::istream& in, const RunOptions& options) {
    Runner runner(options);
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
        if (Skipped(line)) continue;
        try {
            bool needsStart = true;
            const Action action = runner.parse(line, &needsStart);
            if (needsStart) runner.startIfNeeded();
            action();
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

}  // namespace kerbo::host
