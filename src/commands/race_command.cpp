/*
 * Turns a text beginning with "/r" into one action. Interpret splits it at spaces and pairs the
 * words with the player's slot, then RunSubCommand applies the login, maintenance and game-master
 * checks and calls the function that kSubCommands gives for the word. That function makes its own
 * refusals for build mode and events before it changes a race or opens a view. Dialog choices that
 * already hold a catalogue position come in through TrackDetailsCommand and StartEventCommand,
 * which skip the splitting but keep the checks. Internal leaves pass a flag that opens their table
 * row and bypasses login and maintenance.
 */
#include "commands/race_command.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_views.h"
#include "commands/create_event.h"
#include "commands/help_menu.h"
#include "commands/leave.h"
#include "data/ini_lists.h"
#include "data/player_slot.h"
#include "data/track_catalogue.h"
#include "host/maintenance.h"
#include "host/natives.h"
#include "platform/number_text.h"
#include "race/event.h"

namespace kerbo::commands {
namespace {

// Who runs a command: what the refusals look at.
struct Caller {
    int playerid;
    data::PlayerSlot& slot;
};

// One command as split: words[0] is "/r", words[1] the sub-command.
struct Command : Caller {
    // A reference to the vector in Interpret, so a Command must not outlive that call.
    const std::vector<std::string>& words;

    // Counts "/r" too: "/r join 5" has three words, and the argument is word(2).
    std::size_t wordCount() const { return words.size(); }
    // The index is not checked. word(1) exists because Interpret turns a lone "/r" into "/r help";
    // for later words the caller looks at wordCount() first.
    const std::string& word(std::size_t i) const { return words[i]; }
};

void Tell(int playerid, const char* text) { natives::SendClientMessage(playerid, text); }

// Login and game-master state are player variables, read anew at each command; an unset one reads
// as 0 and so refuses.
bool IsLoggedIn(int playerid) { return natives::GetPVarInt(playerid, "Kerbo_PlayerLogged") != 0; }
bool IsGameMaster(int playerid) {
    return natives::GetPVarInt(playerid, "Kerbo_PlayerGameMaster") != 0;
}

// Each refusal check tells the player and answers true when it refuses.
bool RefuseInBuildMode(const Caller& c) {
    if (!c.slot.buildMode) return false;
    Tell(c.playerid, "{00EEEE} [赛车] 您已经进入编辑模式!");
    return true;
}

// Once this has answered false, EventOfPlayer is not null, which Go and Leave rely on when they
// dereference it.
bool RefuseOutsideEvent(const Caller& c) {
    if (race::EventOfPlayer(c.playerid) != nullptr) return false;
    Tell(c.playerid, "{00EEEE} [赛车] 您尚未参与比赛!");
    return true;
}

bool RefuseInEvent(const Caller& c, const char* message) {
    if (race::EventOfPlayer(c.playerid) == nullptr) return false;
    Tell(c.playerid, message);
    return true;
}

// Looks at `started` alone; a running countdown is a separate flag that callers test themselves.
bool RefuseStarted(int playerid, const race::Event& event) {
    if (!event.started) return false;
    Tell(playerid, "{00EEEE} [赛车] 比赛已经开始!");
    return true;
}

// A player id typed as a word: digits with at most one point (the fraction
// is dropped). Ids beyond the slot table are never connected players, so
// they are answered without a server call or a table lookup. -1 when refused.
int ConnectedPlayerWord(int playerid, const std::string& word) {
    if (!platform::IsNumberText(word, false)) {
        Tell(playerid, "{00EEEE} [赛车] 您输入的玩家id不合法!");
        return -1;
    }
    const int id = data::FieldToInt(word);
    if (!data::IsPlayerSlotId(id) || natives::IsPlayerConnected(id) == 0) {
        Tell(playerid, "{00EEEE} [赛车] 指定玩家不在线!");
        return -1;
    }
    return id;
}

void Help(const Command& c) { ShowHelpMenu(c.playerid); }

// Kept apart from Start so that StartEventCommand refuses on the same grounds.
bool RefuseStart(const Caller& c) {
    return RefuseInBuildMode(c) ||
           RefuseInEvent(c, "{00EEEE} [赛车] 您已经发起了一场比赛, 请输入 /r go 开始比赛.");
}

// The word count picks the step: "/r start" opens the track browser, "/r start NAME" the track's
// details, and "/r start NAME LEVEL" creates the event. Words after the level are ignored.
void Start(const Command& c) {
    if (RefuseStart(c)) return;
    if (c.wordCount() == 2) {
        RaceCommand(c.playerid, "/r track");
    } else if (c.wordCount() == 3) {
        RaceCommand(c.playerid, ("/r track " + c.word(2)).c_str());
    } else {
        CreateEventCommand(c.playerid, c.word(2), c.word(3));
    }
}

void Go(const Command& c) {
    if (RefuseInBuildMode(c) || RefuseOutsideEvent(c)) return;
    race::Event& event = *race::EventOfPlayer(c.playerid);
    if (event.creator != c.playerid) {
        Tell(c.playerid, "{00EEEE} [赛车] 您不是比赛的发起人!");
        return;
    }
    // A running countdown counts as started: a second StartEvent would arm a
    // second countdown.
    if (event.countingDown) {
        Tell(c.playerid, "{00EEEE} [赛车] 比赛已经开始!");
        return;
    }
    if (RefuseStarted(c.playerid, event)) return;
    race::StartEvent(event);
}

void EventList(const Command& c) {
    if (RefuseInBuildMode(c)) return;
    ShowEventList(c.playerid);
}

// The player's own event is checked before the target's, so nobody joins a second event while
// still in a first. The target may be any participant, not just the creator.
void Join(const Command& c) {
    if (RefuseInBuildMode(c)) return;
    if (RefuseInEvent(c, "{00EEEE} [赛车] 您已经参与了一场比赛, 请输入 /r leave 离开比赛.")) {
        return;
    }
    if (c.wordCount() == 2) {
        Tell(c.playerid, "{00EEEE} [赛车] 用法: /r j(oin) [playerid]");
        return;
    }
    const int target = ConnectedPlayerWord(c.playerid, c.word(2));
    // ConnectedPlayerWord has already told the player why.
    if (target < 0) return;
    race::Event* event = race::EventOfPlayer(target);
    if (event == nullptr) {
        Tell(c.playerid, "{00EEEE} [赛车] 指定玩家尚未参与比赛!");
        return;
    }
    if (RefuseStarted(c.playerid, *event)) return;
    race::JoinEvent(*event, c.playerid);
    race::TeleportToStart(*event, c.playerid);
    Tell(c.playerid, "{00EEEE} [赛车] 您加入了一场比赛, 请等待组织者开始比赛.");
}

// Any word but the two internal ones counts as the player's own command, which covers both "leave"
// and "l".
LeaveCause LeaveCauseOf(const std::string& word) {
    if (word == kLeaveDeathOrDisconnectWord) return LeaveCause::DeathOrDisconnect;
    if (word == kLeaveAdminWord) return LeaveCause::Admin;
    return LeaveCause::Command;
}

void Leave(const Command& c) {
    if (RefuseInBuildMode(c) || RefuseOutsideEvent(c)) return;
    race::Event& event = *race::EventOfPlayer(c.playerid);
    const LeaveCause cause = LeaveCauseOf(c.word(1));
    // Only the player's own request waits for the countdown to end; death, disconnect and the
    // forced end go through.
    if (event.countingDown && cause == LeaveCause::Command) {
        Tell(c.playerid, "{00EEEE} [赛车] 正在倒计时, 请稍后再操作!");
        return;
    }
    // LeaveEvent may destroy the event, so `event` must not be used after this call.
    LeaveEvent(c.playerid, event, cause);
}

void View(const Command& c) {
    if (RefuseInBuildMode(c)) return;
    // Without an id the viewer is the subject; with one, the viewer still gets the dialog, about
    // the other player.
    int subject = c.playerid;
    if (c.wordCount() >= 3) {
        subject = ConnectedPlayerWord(c.playerid, c.word(2));
        if (subject < 0) return;
    }
    ShowCareerView(c.playerid, subject);
}

// The details of the track at a catalogue position (-1: none of that name).
void TrackDetails(const Caller& c, int trackIndex) {
    if (RefuseInBuildMode(c)) return;
    if (data::TrackAt(trackIndex) == nullptr) {
        Tell(c.playerid, "{00EEEE} [赛车] 您指定的赛道不存在!");
        return;
    }
    ShowTrackView(c.playerid, trackIndex);
}

void Track(const Command& c) {
    if (c.wordCount() > 2) {
        // TrackDetails makes the build-mode check itself and answers a name that was not found,
        // for which FindTrack's position has no track.
        TrackDetails(c, data::FindTrack(c.word(2)));
        return;
    }
    if (RefuseInBuildMode(c)) return;
    if (data::TrackCount() == 0) {
        Tell(c.playerid, "{00EEEE} [赛车] 目前暂无赛道.");
        return;
    }
    OpenTrackBrowser(c.playerid);
}

void Admin(const Command& c) { OpenAdminPanel(c.playerid); }

// Build mode and taking part in an event exclude each other here: a participant cannot enter it,
// and most event commands refuse a player who is in it.
void Build(const Command& c) {
    if (RefuseInEvent(c, "{00EEEE} [赛车] 您正在参与比赛!") || RefuseInBuildMode(c)) return;
    EnterBuildMode(c.playerid);
}

// The reverse of the usual build-mode check: being outside build mode is what refuses. A position
// must also have been asked for, or there is nothing to confirm.
void ConfirmPos(const Command& c) {
    if (RefuseInEvent(c, "{00EEEE} [赛车] 您正在参与比赛!")) return;
    if (!c.slot.buildMode) {
        Tell(c.playerid, "{00EEEE} [赛车] 您尚未进入编辑模式!");
        return;
    }
    if (!IsAwaitingPosition(c.playerid)) {
        Tell(c.playerid, "{00EEEE} [赛车] 您未收到确认坐标的请求!");
        return;
    }
    ConfirmPosition(c.playerid);
}

struct SubCommand {
    // Either word selects the row. In the internal row they are not a long and a short form but
    // two causes, which LeaveCauseOf tells apart later.
    std::string_view names[2];
    // Checked by RunSubCommand before `run`, so the functions themselves do not test for it.
    bool gameMaster;
    void (*run)(const Command&);
    bool internal = false;  // only from LeaveCommandOf...
};

// Sub-commands are matched exactly and case-sensitively.
constexpr SubCommand kSubCommands[] = {
    {{"start", "s"}, false, &Start},
    {{"go", "g"}, false, &Go},
    {{"event", "e"}, false, &EventList},
    {{"join", "j"}, false, &Join},
    {{"leave", "l"}, false, &Leave},
    {{kLeaveDeathOrDisconnectWord, kLeaveAdminWord}, false, &Leave, true},
    {{"view", "v"}, false, &View},
    {{"track", "t"}, false, &Track},
    {{"admin", "a"}, true, &Admin},
    {{"build", "b"}, true, &Build},
    {{"confirmpos", "cp"}, true, &ConfirmPos},
};

// The result points into the constant table and stays valid; null means that no row open to this
// caller has the word.
const SubCommand* FindSubCommand(std::string_view word, bool internal) {
    // An empty word, as a doubled space might leave, names no command.
    if (word.empty()) return nullptr;
    for (const SubCommand& sub : kSubCommands) {
        if (sub.internal && !internal) continue;
        for (std::string_view name : sub.names) {
            if (name == word) return &sub;
        }
    }
    return nullptr;
}

// Help is not in the table because it must also answer players who have not logged in.
bool IsHelpWord(std::string_view word) { return word == "help" || word == "h"; }

// The login and maintenance checks of every command but help and the
// internal leaves; true when the player is refused.
bool RefusePlayer(const Caller& c) {
    if (!IsLoggedIn(c.playerid)) {
        Tell(c.playerid, "{00EEEE} [赛车] 您尚未登录!");
        return true;
    }
    // Game masters keep access during maintenance.
    if (host::maintenanceMode && !IsGameMaster(c.playerid)) {
        Tell(c.playerid, "{00EEEE} [赛车] 系统维护中, 请等待管理员维护完毕!");
        return true;
    }
    return false;
}

void RunSubCommand(const Command& c, bool internal) {
    const std::string& word = c.word(1);
    if (IsHelpWord(word)) {
        Help(c);
        return;
    }
    // The internal leaves are the system's own steps (death, disconnect, the
    // forced end), not the player's request: a logged-out player or one
    // refused by maintenance mode must still leave, or the forced end would
    // announce an end while events run on.
    if (internal) {
        if (const SubCommand* sub = FindSubCommand(word, true)) sub->run(c);
        return;
    }
    if (RefusePlayer(c)) return;
    // `internal` is false at this point, so a typed internal leave word finds no row and is
    // answered like any unknown word.
    const SubCommand* sub = FindSubCommand(word, internal);
    // For "/r xyz" a player without game-master rights hears that they are no GM, while a game
    // master hears that the command does not exist.
    if (sub == nullptr || sub->gameMaster) {
        // Every word outside the players' commands, named or not, is a
        // game-master word first.
        if (!IsGameMaster(c.playerid)) {
            Tell(c.playerid, "{00EEEE} [赛车] 您不是GM!");
            return;
        }
        if (sub == nullptr) {
            Tell(c.playerid,
                 "{00EEEE} [赛车] 您输入的命令不存在, 请输入 /r help 查看赛车系统帮助.");
            return;
        }
    }
    // `sub` is not null here: both answers for a null one have returned above.
    sub->run(c);
}

}  // namespace

namespace {

int Interpret(int playerid, const char* text, bool internal) {
    // A cheap test that spares other commands the splitting. "/race" passes it, but its first word
    // is not "/r", so the next test hands it back with 0.
    if (text == nullptr || std::strncmp(text, "/r", 2) != 0) return 0;
    const std::vector<std::string> words = data::SplitList(text, ' ');
    if (words[0] != "/r") return 0;
    // The text is a race command all the same, so it counts as handled although no slot exists to
    // run it on. This must come before the table is indexed below.
    if (!data::IsPlayerSlotId(playerid)) return 1;
    // The new text has two words, so this calls back only once.
    if (words.size() == 1) return RaceCommand(playerid, "/r help");
    const Command command{{playerid, data::PlayerSlotTable[static_cast<std::size_t>(playerid)]},
                          words};
    RunSubCommand(command, internal);
    return 1;
}

}  // namespace

int RaceCommand(int playerid, const char* text) { return Interpret(playerid, text, false); }

// The login and maintenance checks come first and the build-mode check follows in TrackDetails,
// the same order as for a typed "/r track NAME".
void TrackDetailsCommand(int playerid, int trackIndex) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    const Caller caller{playerid, *slot};
    if (RefusePlayer(caller)) return;
    TrackDetails(caller, trackIndex);
}

void StartEventCommand(int playerid, int trackIndex, int level) {
    data::PlayerSlot* slot = data::SlotOfPlayer(playerid);
    if (slot == nullptr) return;
    const Caller caller{playerid, *slot};
    // RefusePlayer goes first, so a logged-out player hears about the login and not about an event
    // or build mode.
    if (RefusePlayer(caller) || RefuseStart(caller)) return;
    CreateEventOnTrack(playerid, trackIndex, level);
}

int LeaveCommandOfDeathOrDisconnect(int playerid) {
    // The temporary string lives until Interpret returns, so the pointer stays valid for the whole
    // call.
    return Interpret(playerid, (std::string("/r ") + kLeaveDeathOrDisconnectWord).c_str(), true);
}

int LeaveCommandOfAdmin(int playerid) {
    return Interpret(playerid, (std::string("/r ") + kLeaveAdminWord).c_str(), true);
}

}  // namespace kerbo::commands
