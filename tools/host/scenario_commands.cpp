/*
 * Turns one scenario line into an Action in two stages. Parsing checks the word count and reads
 * the values at once; the closure it returns does the work later. RunScenario calls parse, then
 * startIfNeeded when the line asks for it, then the closure, so a malformed line is rejected
 * before the plugin is loaded for it. Checks that depend on the world, such as whether a player is
 * connected, sit inside the closures because loading or earlier lines can change the answer.
 * Commands about one player come from a table and the rest from a chain of comparisons; callbacks
 * to the plugin go through one helper that also clears out kicked players.
 */
#include "scenario_commands.h"

#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "bots.h"
#include "fault_injection.h"
#include "file_signals.h"
#include "interface_script.h"
#include "plugin_loader.h"
#include "pretty.h"
#include "race_timing.h"
#include "realtime_pump.h"
#include "server_natives.h"
#include "transcript.h"
#include "world.h"

namespace kerbo::hostsim {
namespace {

// 1 << 20 is 1048576 cells. `heap 1048576` is accepted and `heap 1048577` fails, with the limit
// printed from this constant.
constexpr int kMaxScriptHeapCells = 1 << 20;
constexpr int kReasonQuit = 1;
constexpr int kNoKiller = 0xFFFF;
constexpr int kDeathReasonSuicide = 255;

// For use inside actions, where the answer is current. Several callers drop the result and want
// only the check. The dereference relies on Fail not returning.
Player& Connected(int id) {
    Player* p = ConnectedPlayer(id);
    if (p == nullptr) Fail("player " + std::to_string(id) + " not connected");
    return *p;
}

// --- Calls into the plugin ----------------------------------------------------

void Forward(const char* native, const std::vector<CallbackArg>& args,
             const std::string& resultLabel = {}) {
    // The result is empty when no loaded script forwards the callback, and then no result line
    // appears even if a label was given. With the label "cmd 3" and a result of 1 the line is
    // `result cmd 3 1`; callers that pass no label print nothing.
    const std::optional<abi::cell> result = ForwardCallback(native, args);
    if (result && !resultLabel.empty()) {
        const std::string line = "result " + resultLabel + " " + std::to_string(*result);
        Emit(PrettyTranscript() ? PrettyDim(line) : line);
    }
    // A player kicked during the callback stays connected until it has returned and its result is
    // printed. A Player reference taken before Forward may therefore name a freed slot afterwards,
    // so actions finish with the player before they call it.
    DisconnectKicked();
}

// The words after `script load NAME`: interface, sorted and heap CELLS, each
// at most once, in any order.
ScriptLayout Layout(const Line& line, std::size_t first) {
    // `first` is the index of the first option. In `script load a heap 100 sorted` it is 3: the
    // loop reads heap at 3, takes 100 from 4 and goes on with sorted at 5. Options not given keep
    // the defaults of ScriptLayout.
    ScriptLayout layout;
    std::set<std::string_view> seen;
    for (std::size_t i = first; i < line.size(); ++i) {
        const std::string_view word = line.word(i);
        if (word != "interface" && word != "sorted" && word != "heap") {
            Fail("script load takes NAME [interface] [sorted] [heap CELLS]");
        }
        if (!seen.insert(word).second) Fail("script load: " + std::string(word) + " twice");
        if (word == "interface") layout.interface = true;
        if (word == "sorted") layout.sortedNatives = true;
        if (word == "heap") {
            if (i + 1 == line.size()) Fail("script load: heap takes a number of cells");
            // Advancing i here consumes the number, so the loop does not go on to reject it as an
            // unknown option.
            const abi::cell cells = Integer(line.word(++i));
            if (cells < 1 || cells > kMaxScriptHeapCells) {
                Fail("script load: heap takes 1 .. " + std::to_string(kMaxScriptHeapCells) +
                     " cells");
            }
            layout.heapCells = cells;
        }
    }
    return layout;
}

// Reads the host's own record of the player and calls nothing in the plugin. The order is fixed,
// as the transcript is a contract: the summary, the checkpoint, then text draws, objects and
// player variables.
void ShowPlayer(int id) {
    const Player& p = Connected(id);
    const std::string prefix = "player " + std::to_string(id) + " ";
    std::string line = prefix + QuoteGbk(p.name) + " pos " + FormatFloat(p.pos.x) + " " +
                       FormatFloat(p.pos.y) + " " + FormatFloat(p.pos.z) + " interior " +
                       std::to_string(p.interior) + " vehicle ";
    // The vehicle is looked up by id rather than judged by the id alone, so a player whose id
    // matches no existing vehicle is shown with `none`.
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
    // The lookup is dereferenced unchecked: an id may stand in p.textDraws only while that text
    // draw exists.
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

std::string Label(const char* what, int id) { return std::string(what) + " " + std::to_string(id); }

// --- Commands about one player: `NAME ID ...` ----------------------------------
// Each parse gets the line with its word count checked and the player id read.

Action ParseConnect(const Line& line, int id) {
    // The limit counts bytes of the converted GBK text, not characters. Twelve Chinese characters
    // of two bytes each make 24 and fit; a thirteenth makes 26 and fails.
    const std::string name = Text(line.word(2));
    if (name.size() > static_cast<std::size_t>(kServerNameBytes)) {
        Fail("name longer than 24 bytes");
    }
    return [id, name] {
        if (ConnectedPlayer(id) != nullptr)
            Fail("player " + std::to_string(id) + " already connected");
        if (NameInUse(name)) Fail("name " + QuoteGbk(name) + " already in use");
        // The player must be in the world before the callback, since the plugin may call natives
        // about this id while it handles the connection.
        ConnectPlayer(id, name);
        Forward("n_OnPlayerConnect", {CallbackArg::Cell(id)});
    };
}

Action ParseDisconnect(const Line&, int id) {
    return [id] {
        Connected(id);
        // This sends OnPlayerDisconnect itself, so Forward is not used, and the kicks that Forward
        // would have handled need the separate call below.
        FreeAfterDisconnect(id, kReasonQuit);
        DisconnectKicked();
    };
}

// Shared by login, gm, privilege and pvar. It writes the variable straight into the world,
// creating or overwriting it, and the plugin gets no callback about the change.
Action SetPlayerVariable(int id, std::string variable, abi::cell value) {
    return [id, variable = std::move(variable), value] { Connected(id).pvars[variable] = value; };
}

Action ParseLogin(const Line& line, int id) {
    // Flag gets the index and not the word, because the table lets the value be left out and word
    // 2 may not exist.
    return SetPlayerVariable(id, "Kerbo_PlayerLogged", Flag(line, 2));
}

Action ParseGameMaster(const Line& line, int id) {
    return SetPlayerVariable(id, "Kerbo_PlayerGameMaster", Flag(line, 2));
}

Action ParsePrivilege(const Line& line, int id) {
    return SetPlayerVariable(id, "Kerbo_PlayerPrivilege", Flag(line, 2));
}

Action ParsePvar(const Line& line, int id) {
    const std::string variable = Text(line.word(2));
    return SetPlayerVariable(id, variable, Integer(line.word(3)));
}

Action ParseCmd(const Line& line, int id) {
    // The text is what follows the player id up to the end of the line, so a command keeps its own
    // arguments.
    const std::string text = Text(line.restAfter(1));
    return [id, text] {
        Connected(id);
        Forward("n_OnPlayerCommandText", {CallbackArg::Cell(id), CallbackArg::Text(text)},
                Label("cmd", id));
    };
}

Action ParseChat(const Line& line, int id) {
    const std::string text = Text(line.restAfter(1));
    return [id, text] {
        Connected(id);
        Forward("n_OnPlayerText", {CallbackArg::Cell(id), CallbackArg::Text(text)});
    };
}

Action ParseDialog(const Line& line, int id) {
    const abi::cell dialogId = Integer(line.word(2));
    const abi::cell response = Integer(line.word(3));
    const abi::cell listItem = Integer(line.word(4));
    // Text after the list item is optional. When word 4 ends the line nothing is left to convert,
    // and the plugin receives an empty string.
    const std::string text = line.words[4].end < line.raw.size() ? Text(line.restAfter(4)) : "";
    return [=] {
        Connected(id);
        Forward("n_OnDialogResponse",
                {CallbackArg::Cell(id), CallbackArg::Cell(dialogId), CallbackArg::Cell(response),
                 CallbackArg::Cell(listItem), CallbackArg::Text(text)},
                Label("dialog", id));
    };
}

Action ParseClick(const Line& line, int id) {
    // The clicked id is only parsed. Just the clicking player has to be connected, so a scenario
    // can click on an id nobody holds.
    const int clicked = PlayerId(line.word(2));
    const abi::cell source = line.size() == 4 ? Integer(line.word(3)) : 0;
    return [=] {
        Connected(id);
        Forward("n_OnPlayerClickPlayer",
                {CallbackArg::Cell(id), CallbackArg::Cell(clicked), CallbackArg::Cell(source)},
                Label("click", id));
    };
}

Action ParseDeath(const Line&, int id) {
    return [id] {
        Connected(id);
        Forward("n_OnPlayerDeath", {CallbackArg::Cell(id), CallbackArg::Cell(kNoKiller),
                                    CallbackArg::Cell(kDeathReasonSuicide)});
    };
}

Action ParseVehicle(const Line& line, int id) {
    const abi::cell model = Integer(line.word(2));
    // The fourth word is read only when it is there: `vehicle 3 411` gives health 1000, `vehicle 3
    // 411 250` gives 250.
    const float health = line.size() == 4 ? Float(line.word(3)) : 1000.0f;
    return [=] {
        Connected(id);
        // EnterNewVehicle returns the new vehicle's id, with 0 meaning that none was free.
        if (EnterNewVehicle(id, model, health) == 0) Fail("no free vehicle id");
    };
}

Action ParseWalk(const Line&, int id) {
    return [id] {
        Connected(id);
        LeaveVehicle(id);
    };
}

// `drive` enters a race checkpoint the move reaches; `pos` only moves.
Action MoveTo(const Line& line, int id, bool drive) {
    const Vec3 to = Position(line, 2);
    return [=] {
        Player& p = Connected(id);
        // Taken before the move, because the callback is for crossing from outside to inside. A
        // drive that starts and ends within the checkpoint sends nothing.
        const bool wasInside = InsideRaceCheckpoint(p, p.pos);
        MovePlayer(id, to);
        // Only the end point is tested, so a drive that passes through the checkpoint and stops
        // beyond it does not enter it.
        if (drive && !wasInside && InsideRaceCheckpoint(p, to)) {
            // Must stay directly before Forward: the host's race time ends here and is compared
            // with the one the plugin announces, so work put between the two would widen the
            // difference.
            NoteCheckpointCallback(id);
            Forward("n_OnPlayerEnterRaceCheckpoint", {CallbackArg::Cell(id)});
        }
    };
}

Action ParsePos(const Line& line, int id) { return MoveTo(line, id, false); }
Action ParseDrive(const Line& line, int id) { return MoveTo(line, id, true); }

Action ParseReach(const Line&, int id) {
    return [id] {
        // Unlike `drive`, this sends the callback even when the player already stands in the
        // checkpoint. The centre is read before the callback, during which the plugin may set the
        // next checkpoint.
        Player& p = Connected(id);
        if (!p.checkpoint) Fail("player " + std::to_string(id) + " has no race checkpoint");
        MovePlayer(id, p.checkpoint->centre);
        NoteCheckpointCallback(id);
        Forward("n_OnPlayerEnterRaceCheckpoint", {CallbackArg::Cell(id)});
    };
}

Action ParseBot(const Line& line, int id) {
    const float speed = Float(line.word(2));
    if (speed <= 0) Fail("bot takes a speed above 0");
    return [id, speed] {
        const Player& p = Connected(id);
        if (!p.checkpoint) Fail("player " + std::to_string(id) + " has no race checkpoint");
        // Only starts the bot. It moves while a later `wait` steps, so without one the player
        // stays where it is.
        StartBot(id, speed);
    };
}

Action ParseInterior(const Line& line, int id) {
    const abi::cell interior = Integer(line.word(2));
    return [id, interior] { Connected(id).interior = interior; };
}

Action ParseEdit(const Line& line, int id) {
    const abi::cell response = Integer(line.word(2));
    // Words 3 to 5 are the position and 6 to 8 the rotation, which with the command, the id and
    // the response makes the nine words the table demands.
    const Vec3 pos = EditPosition(line, 3);
    const Vec3 rot = EditPosition(line, 6);
    return [=] {
        Player& p = Connected(id);
        const int object = p.editingObject;
        if (object == 0) Fail("player " + std::to_string(id) + " edits no object");
        // Responses 0 and 1 end the edit; other values leave it open for further `edit` lines. It
        // is cleared before the callback so that an edit the plugin starts in there is not wiped,
        // and `object` keeps the old id for the arguments.
        if (response == 0 || response == 1) p.editingObject = 0;
        Forward("n_OnPlayerEditObject",
                {CallbackArg::Cell(id), CallbackArg::Cell(1), CallbackArg::Cell(object),
                 CallbackArg::Cell(response), CallbackArg::Float(pos.x), CallbackArg::Float(pos.y),
                 CallbackArg::Float(pos.z), CallbackArg::Float(rot.x), CallbackArg::Float(rot.y),
                 CallbackArg::Float(rot.z)},
                Label("edit", id));
    };
}

// The word counts include the command and the player id.
struct PlayerCommand {
    std::string_view name;
    std::size_t leastWords;
    std::size_t mostWords;
    // Called only after the word count has passed, so a parser may read words up to leastWords
    // unchecked but must test for the optional ones.
    Action (*parse)(const Line& line, int id);
};

// A text runs to the end of the line, however many words it has.
constexpr std::size_t kAnyWords = std::numeric_limits<std::size_t>::max();

// Lowering a minimum here means the parser must cope with the missing word, as ParseClick and
// ParseVehicle do by testing for a size of 4.
constexpr PlayerCommand kPlayerCommands[] = {
    {"connect", 3, 3, &ParseConnect},
    {"disconnect", 2, 2, &ParseDisconnect},
    {"login", 2, 3, &ParseLogin},
    {"gm", 2, 3, &ParseGameMaster},
    {"privilege", 2, 3, &ParsePrivilege},
    {"pvar", 4, 4, &ParsePvar},
    {"cmd", 2, kAnyWords, &ParseCmd},
    {"chat", 2, kAnyWords, &ParseChat},
    {"dialog", 5, kAnyWords, &ParseDialog},
    {"click", 3, 4, &ParseClick},
    {"death", 2, 2, &ParseDeath},
    {"vehicle", 3, 4, &ParseVehicle},
    {"walk", 2, 2, &ParseWalk},
    {"pos", 5, 5, &ParsePos},
    {"drive", 5, 5, &ParseDrive},
    {"reach", 2, 2, &ParseReach},
    {"bot", 3, 3, &ParseBot},
    {"interior", 3, 3, &ParseInterior},
    {"edit", 9, 9, &ParseEdit},
};

const PlayerCommand* FindPlayerCommand(std::string_view name) {
    for (const PlayerCommand& command : kPlayerCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

// --- The command table ------------------------------------------------------

void CommandTable::loadPlugin() {
    if (PluginLoaded()) Fail("plugin already loaded");
    // Set before the attempt, so a failed load also counts. In an interactive session the
    // following lines then do not retry it; only an explicit `plugin load` does.
    pluginLoadDone_ = true;
    std::string error;
    if (!LoadPlugin(pluginPath_, &error)) Fail(error);
    DisconnectKicked();
}

void CommandTable::startIfNeeded() {
    // An explicit `plugin load` also sets this flag, so such a scenario gets no "main" script and
    // has to load its own.
    if (pluginLoadDone_) return;
    loadPlugin();
    // Comes after the plugin, because LoadScript offers the script to the plugin's AmxLoad. It is
    // an interface script, without which callbacks would reach nobody.
    LoadScript("main", ScriptLayout{.interface = true});
    DisconnectKicked();
}

Action CommandTable::parsePlugin(const Line& line) {
    Arity(line, 2, 2);
    if (line.word(1) == "load") return [this] { loadPlugin(); };
    if (line.word(1) == "unload") {
        return [] {
            if (!PluginLoaded()) Fail("plugin not loaded");
            UnloadPlugin();
            // Has to follow UnloadPlugin: the scripts stay loaded, and their callback natives
            // would otherwise still point into the closed module.
            UnbindCallbackNatives();
            DisconnectKicked();
        };
    }
    Fail("plugin takes load or unload");
}

Action CommandTable::parseScript(const Line& line) {
    // Checked first because word 2 is read for both forms. `load` may have more words, which
    // Layout judges; `unload` takes exactly three.
    if (line.size() < 3) Fail("wrong number of arguments for script");
    const std::string name(line.word(2));
    if (line.word(1) == "load") {
        const ScriptLayout layout = Layout(line, 3);
        return [name, layout] {
            if (ScriptLoaded(name)) Fail("script " + name + " already loaded");
            LoadScript(name, layout);
            DisconnectKicked();
        };
    }
    if (line.word(1) == "unload") {
        Arity(line, 3, 3);
        return [name] {
            if (!ScriptLoaded(name)) Fail("script " + name + " not loaded");
            UnloadScript(name);
            DisconnectKicked();
        };
    }
    Fail("script takes load NAME [interface] [sorted] [heap CELLS] or unload NAME");
}

Action CommandTable::parseShow(const Line& line) {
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

Action CommandTable::parsePlayerCommand(const Line& line) {
    const std::string_view command = line.word(0);
    const PlayerCommand* row = FindPlayerCommand(command);
    // An unknown command is reported before its arguments are looked at, and the size is checked
    // before word 1 is read as the id.
    if (row == nullptr) Fail("unknown command \"" + std::string(command) + "\"");
    if (line.size() < 2) Fail("wrong number of arguments for " + std::string(command));
    const int id = PlayerId(line.word(1));
    Arity(line, row->leastWords, row->mostWords);
    return row->parse(line, id);
}

Action CommandTable::parseCheck(const Line& line) {
    Arity(line, 4, 4);
    if (line.word(1) != "racetime") Fail("check takes racetime ID MAXMS");
    const int id = PlayerId(line.word(2));
    const abi::cell maxMs = Integer(line.word(3));
    if (maxMs < 0) BadNumber(line.word(3));
    return [id, maxMs] {
        Connected(id);
        // A time that is off or missing is printed as a transcript line and does not stop the
        // scenario. With MAXMS 50, times of 12.345 s and 12.375 s differ by 30 ms and give `ok`.
        Emit(CheckRaceTime(id, maxMs));
    };
}

Action CommandTable::parseFileSignal(const Line& line) {
    if (line.word(0) == "touch") {
        if (line.size() < 2) Fail("touch takes PATH");
        // The path is the rest of the line, so it may contain spaces; that is also why `wait-file`
        // has its number in front of the path.
        const std::string path(line.restAfter(0));
        return [path] { TouchFile(path); };
    }
    if (line.word(0) == "remove") {
        if (line.size() < 2) Fail("remove takes PATH");
        const std::string path(line.restAfter(0));
        return [path] { RemoveFile(path); };
    }
    if (line.size() < 3) Fail("wait-file takes MAXMS PATH");
    const abi::cell maxMs = Integer(line.word(1));
    if (maxMs < 0) BadNumber(line.word(1));
    const std::string path(line.restAfter(1));
    return [path, maxMs] { WaitForFile(path, maxMs); };
}

Action CommandTable::parse(const Line& line, bool* needsStart) {
    const std::string_view command = line.word(0);
    *needsStart = true;
    if (command == "plugin") {
        // Parsed before needsStart is decided, since its word count check ensures there is a word
        // 1. `plugin load` must not trigger the automatic start, which would load the plugin first
        // and make the command fail; `plugin unload` as a first line does start it.
        Action action = parsePlugin(line);
        *needsStart = line.word(1) != "load";
        return action;
    }
    // Needs no start, so `trace on` as the first line is already in force while the plugin loads.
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
    if (command == "touch" || command == "wait-file" || command == "remove") {
        return parseFileSignal(line);
    }
    if (command == "check") return parseCheck(line);
    if (command == "fault" || command == "crash") {
        std::vector<std::string_view> words;
        for (std::size_t i = 0; i < line.size(); ++i) words.push_back(line.word(i));
        return ParseFaultCommand(words);
    }
    // Reached last, so a player command named like one of those above would never be found in the
    // table.
    return parsePlayerCommand(line);
}

}  // namespace kerbo::hostsim
