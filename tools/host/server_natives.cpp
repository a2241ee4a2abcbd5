// Each native checks its argument count, reads its arguments from the
// calling script (texts and by-reference cells through the script's memory),
// acts on the world and returns what the server returns: 1 done / 0 refused
// for actions (an unconnected player, a missing text draw, vehicle or
// object), the value for queries, a new id or the invalid id for creation.
// A text or reference argument outside the script's memory is a refusal.
#include "server_natives.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "fault_injection.h"
#include "pretty.h"
#include "race_timing.h"
#include "script_machine.h"
#include "transcript.h"
#include "world.h"

namespace kerbo::hostsim {
namespace {

using abi::cell;

// Read by Dispatch on each call and changed only through SetNativeTrace. While it is false, no
// trace lines are built at all.
bool tracing = false;

// Arguments of one call. Signature letters: i integer, c colour (traced in
// hex), f float, s text, F float by reference, S text by reference.
class Call {
public:
    // The script is looked up once per call and may be null. The text and write helpers then
    // report failure, so a native refuses the call instead of dereferencing it. The params and
    // signature pointers are kept, not copied, so a Call must not outlive the native call it
    // describes.
    Call(abi::Amx* amx, const cell* params, const char* signature)
        : script_(ScriptOf(amx)), params_(params), signature_(signature) {}

    // params_[0] holds the size of the arguments in bytes, so argument k sits one cell further on:
    // i(0) reads params_[1]. There is no range check here. Dispatch has already compared the count
    // with the signature, so k must stay below the signature's length.
    cell i(int k) const { return params_[k + 1]; }
    float f(int k) const { return CellToFloat(params_[k + 1]); }
    // Takes three consecutive arguments, so the next free index is k + 3. A native with two
    // vectors reads vec(2), vec(5) and then f(8).
    Vec3 vec(int k) const { return Vec3{f(k), f(k + 1), f(k + 2)}; }

    bool text(int k, std::string* out) const {
        return script_ != nullptr && script_->readText(i(k), out);
    }

    // Argument k holds a script address, not a value. The write goes through only if that one cell
    // is in use; on failure nothing is stored and the trace shows the argument as unwritten.
    bool writeFloat(int k, float value) {
        cell* target = script_ == nullptr ? nullptr : script_->cells(i(k), 1);
        if (target == nullptr) return false;
        *target = FloatToCell(value);
        // Kept as text for describe, which runs after the native and prints what was written
        // rather than the raw address.
        outs_[k] = FormatFloat(value);
        return true;
    }

    // Copies at most size - 1 bytes and a zero; returns the bytes copied.
    int writeText(int k, const std::string& bytes, cell size) {
        // Must come before the subtraction below: with size 0, size - 1 would be -1 and turn into
        // a huge std::size_t, which would lift the limit on the copy.
        if (size <= 0) return 0;
        // Asks for the whole buffer the script declared, not just the cells that will be filled. A
        // size that reaches past usable memory is therefore refused even when the text itself is
        // short.
        cell* target = script_ == nullptr ? nullptr : script_->cells(i(k), size);
        if (target == nullptr) return 0;
        // One cell is held back for the zero. With size 4 and the text "Player", count is min(6,
        // 3) = 3: the script gets "Pla" in cells 0 to 2 and the zero in cell 3.
        const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(size - 1));
        // As the server copies with amx_SetString: through a signed char.
        for (std::size_t n = 0; n < count; ++n) target[n] = static_cast<signed char>(bytes[n]);
        target[count] = 0;
        outs_[k] = QuoteGbk(bytes.substr(0, count));
        return static_cast<int>(count);
    }

    // Call this after the native has run, because by-reference arguments are printed from outs_,
    // which the native fills. Input texts are read again from script memory at this point.
    std::string describe(const char* name, cell result) const {
        std::string line = "trace ";
        line += name;
        line += '(';
        for (int k = 0; signature_[k] != 0; ++k) {
            if (k > 0) line += ", ";
            line += describeArgument(k);
        }
        line += ") = ";
        line += std::to_string(result);
        return line;
    }

private:
    std::string describeArgument(int k) const {
        switch (signature_[k]) {
            case 'c':
                return FormatHex(i(k));
            case 'f':
                return FormatFloat(f(k));
            case 's': {
                std::string bytes;
                // Uses the same read as the native does, so an address that made the native refuse
                // is visible in the trace as the reason.
                if (!text(k, &bytes)) return "<bad address " + std::to_string(i(k)) + ">";
                return QuoteGbk(bytes);
            }
            case 'F':
            case 'S':
                // A dash means the native did not write this argument, for example because the
                // player was not connected.
                return "&" + (outs_[k].empty() ? std::string("-") : outs_[k]);
            default:
                return std::to_string(i(k));
        }
    }

    Script* script_;
    const cell* params_;
    const char* signature_;
    // Indexed by argument number, so only the slots of written F and S arguments are filled. The
    // longest signature in kNatives has nine letters; one with more than twelve would need a
    // larger array.
    std::array<std::string, 12> outs_;
};

// --- Messages, game texts, kicks ------------------------------------------

std::string ChatPrefix(const std::string& who, cell colour) {
    std::string line = "chat " + who + " ";
    // The cast makes the comparison unsigned, as the cell itself would hold -1 for this value.
    // That one colour is left out of the line; others are written after a # with the first two
    // characters of FormatHex dropped.
    if (static_cast<abi::ucell>(colour) != 0xFFFFFFFFu) {
        line += "#" + FormatHex(colour).substr(2) + " ";
    }
    return line;
}

// "Name(id)" for the terminal.
std::string Addressee(int id) {
    // Does not check that the player is connected. Natives that pass an id taken from the script
    // test it with ConnectedPlayer first.
    return GbkAsLayout(PlayerSlot(id).name) + "(" + std::to_string(id) + ")";
}

cell SendClientMessage(Call& c) {
    std::string message;
    // Both checks come before Emit, so a refused message leaves no line in the transcript.
    if (ConnectedPlayer(c.i(0)) == nullptr || !c.text(2, &message)) return 0;
    Emit(PrettyTranscript() ? PrettyChat(Addressee(c.i(0)), c.i(1), message)
                            : ChatPrefix(std::to_string(c.i(0)), c.i(1)) + QuoteGbk(message));
    return 1;
}

cell SendClientMessageToAll(Call& c) {
    std::string message;
    if (!c.text(1, &message)) return 0;
    Emit(PrettyTranscript() ? PrettyChat("all", c.i(0), message)
                            : ChatPrefix("all", c.i(0)) + QuoteGbk(message));
    // Receives the unformatted bytes in both transcript modes, so what it sees does not depend on
    // how the line was printed.
    NoteMessageToAll(message);
    return 1;
}

cell GameTextForPlayer(Call& c) {
    std::string text;
    if (ConnectedPlayer(c.i(0)) == nullptr || !c.text(1, &text)) return 0;
    // The terminal form leaves out argument 3, which only the plain line below records.
    if (PrettyTranscript()) {
        Emit(PrettyGameText(Addressee(c.i(0)), text, c.i(2)));
        return 1;
    }
    Emit("gametext " + std::to_string(c.i(0)) + " " + QuoteGbk(text) + " " +
         std::to_string(c.i(2)) + " " + std::to_string(c.i(3)));
    return 1;
}

cell Kick(Call& c) {
    if (ConnectedPlayer(c.i(0)) == nullptr) return 0;
    Emit("kick " + std::to_string(c.i(0)));
    QueueKick(c.i(0));
    return 1;
}

// --- Text draws -------------------------------------------------------------

cell TextDrawCreate(Call& c) {
    std::string text;
    // Creation reports failure with the invalid id instead of 0, so the script can tell it apart
    // from a new text draw's id.
    if (!c.text(2, &text)) return kInvalidTextDraw;
    return CreateTextDraw(c.f(0), c.f(1), text);
}

cell TextDrawDestroy(Call& c) {
    if (ExistingTextDraw(c.i(0)) == nullptr) return 0;
    DestroyTextDraw(c.i(0));
    return 1;
}

// Shared by the natives that change a property of a text draw: it looks up argument 0, refuses if
// there is none, and otherwise runs set on it. The lambdas capture the Call by reference, which
// works because set runs before this function returns.
template <typename Set>
cell ChangeTextDraw(Call& c, Set set) {
    TextDraw* td = ExistingTextDraw(c.i(0));
    if (td == nullptr) return 0;
    set(*td);
    return 1;
}

cell TextDrawLetterSize(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) {
        td.letterX = c.f(1);
        td.letterY = c.f(2);
    });
}
cell TextDrawAlignment(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.alignment = c.i(1); });
}
cell TextDrawColor(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.color = c.i(1); });
}
cell TextDrawSetShadow(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.shadow = c.i(1); });
}
cell TextDrawSetOutline(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.outline = c.i(1); });
}
cell TextDrawBackgroundColor(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.background = c.i(1); });
}
cell TextDrawFont(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.font = c.i(1); });
}
cell TextDrawSetProportional(Call& c) {
    return ChangeTextDraw(c, [&](TextDraw& td) { td.proportional = c.i(1); });
}

cell TextDrawSetString(Call& c) {
    std::string text;
    TextDraw* td = ExistingTextDraw(c.i(0));
    // The text is read into a local first, so a bad address leaves the old text in place.
    if (td == nullptr || !c.text(1, &text)) return 0;
    td->text = text;
    // On the terminal a changing screen text (the countdown, the clock) is
    // worth seeing; the plain transcript shows text draws only on `show`.
    if (PrettyTranscript() && !td->viewers.empty()) {
        std::string to;
        // Joins the viewers with commas, giving for example "Ann(0), Bob(3)" for viewers 0 and 3.
        for (int viewer : td->viewers) to += (to.empty() ? "" : ", ") + Addressee(viewer);
        Emit(PrettyScreenText(c.i(0), to, text));
    }
    return 1;
}

cell TextDrawShowForPlayer(Call& c) {
    if (ConnectedPlayer(c.i(0)) == nullptr || ExistingTextDraw(c.i(1)) == nullptr) return 0;
    ShowTextDraw(c.i(0), c.i(1));
    if (PrettyTranscript()) {
        // Prints the text as it stands when shown; later changes are printed by TextDrawSetString.
        // The result of the lookup is used unchecked because the first line of this function has
        // already tested it.
        Emit(PrettyScreenText(c.i(1), Addressee(c.i(0)), ExistingTextDraw(c.i(1))->text));
    }
    return 1;
}

cell TextDrawHideForPlayer(Call& c) {
    // Only the player and the text draw are checked. The result is 1 even if the player was not
    // seeing the text draw.
    if (ConnectedPlayer(c.i(0)) == nullptr || ExistingTextDraw(c.i(1)) == nullptr) return 0;
    HideTextDraw(c.i(0), c.i(1));
    return 1;
}

cell TextDrawHideForAll(Call& c) {
    if (ExistingTextDraw(c.i(0)) == nullptr) return 0;
    HideTextDrawForAll(c.i(0));
    return 1;
}

// --- Dialogs ----------------------------------------------------------------

cell ShowPlayerDialog(Call& c) {
    std::string caption, info, button1, button2;
    // All four texts must be readable before anything is emitted; one bad address refuses the
    // whole dialog.
    if (ConnectedPlayer(c.i(0)) == nullptr || !c.text(3, &caption) || !c.text(4, &info) ||
        !c.text(5, &button1) || !c.text(6, &button2)) {
        return 0;
    }
    if (PrettyTranscript()) {
        const DialogShown shown{Addressee(c.i(0)), c.i(1), c.i(2), caption, info, button1, button2};
        // A dialog takes several terminal lines, and each goes out through its own Emit, so a
        // trace capture holds them as separate entries.
        for (std::string& line : PrettyDialog(shown)) Emit(std::move(line));
        return 1;
    }
    Emit("dialog " + std::to_string(c.i(0)) + " " + std::to_string(c.i(1)) + " " +
         std::to_string(c.i(2)) + " " + QuoteGbk(caption) + " " + QuoteGbk(info) + " " +
         QuoteGbk(button1) + " " + QuoteGbk(button2));
    return 1;
}

// --- Players ----------------------------------------------------------------

cell SetPlayerPos(Call& c) {
    if (ConnectedPlayer(c.i(0)) == nullptr) return 0;
    // Like the server: setting a driver's position takes them out of the vehicle.
    LeaveVehicle(c.i(0));
    MovePlayer(c.i(0), c.vec(1));
    return 1;
}

cell GetPlayerPos(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return 0;
    // The writes stop at the first failure. If the address for y is bad, the native returns 0, but
    // x has already been stored and z is left alone.
    const bool written =
        c.writeFloat(1, p->pos.x) && c.writeFloat(2, p->pos.y) && c.writeFloat(3, p->pos.z);
    return written ? 1 : 0;
}

cell SetPlayerInterior(Call& c) {
    Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return 0;
    p->interior = c.i(1);
    return 1;
}

cell GetPlayerInterior(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    // An unconnected player and interior 0 give the same result; IsPlayerConnected tells them
    // apart.
    return p == nullptr ? 0 : p->interior;
}

cell GetPlayerName(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return 0;
    // Returns the number of bytes copied, not the full length of the name, so a name cut short by
    // the buffer gives size - 1.
    return c.writeText(1, p->name, c.i(2));
}

cell GetPlayerVehicleID(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    // 0 doubles as "no vehicle", which is the value IsPlayerInAnyVehicle tests for.
    return p == nullptr ? 0 : p->vehicle;
}

cell PlayerPlaySound(Call& c) {
    if (ConnectedPlayer(c.i(0)) == nullptr) return 0;
    // Only the player and the sound number are used. The three float arguments still count in the
    // signature and show up in the trace, but have no effect.
    NoteSound(c.i(0), c.i(1));
    return 1;
}

cell SetPlayerRaceCheckpoint(Call& c) {
    Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return 0;
    // The initialisers follow the field order of RaceCheckpoint: argument 1, the vectors at 2 to 4
    // and 5 to 7, then the float at 8. Any earlier checkpoint is replaced.
    p->checkpoint = RaceCheckpoint{c.i(1), c.vec(2), c.vec(5), c.f(8)};
    // Counts calls, not distinct checkpoints: setting the same one again raises it, and disabling
    // the checkpoint does not lower it.
    ++p->checkpointsSet;
    return 1;
}

cell DisablePlayerRaceCheckpoint(Call& c) {
    Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return 0;
    p->checkpoint.reset();
    return 1;
}

cell IsPlayerInRaceCheckpoint(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    return p != nullptr && InsideRaceCheckpoint(*p, p->pos) ? 1 : 0;
}

cell IsPlayerConnected(Call& c) { return ConnectedPlayer(c.i(0)) == nullptr ? 0 : 1; }

cell IsPlayerInAnyVehicle(Call& c) {
    const Player* p = ConnectedPlayer(c.i(0));
    return p != nullptr && p->vehicle != 0 ? 1 : 0;
}

// --- Vehicles ---------------------------------------------------------------

cell SetVehiclePos(Call& c) {
    if (ExistingVehicle(c.i(0)) == nullptr) return 0;
    MoveVehicle(c.i(0), c.vec(1));
    return 1;
}

cell LinkVehicleToInterior(Call& c) {
    Vehicle* v = ExistingVehicle(c.i(0));
    if (v == nullptr) return 0;
    v->interior = c.i(1);
    return 1;
}

cell GetVehicleHealth(Call& c) {
    const Vehicle* v = ExistingVehicle(c.i(0));
    // Returns 1 only if the vehicle exists and the health reached the script; a bad address gives
    // 0 just as a missing vehicle does.
    return v != nullptr && c.writeFloat(1, v->health) ? 1 : 0;
}

cell GetVehicleModel(Call& c) {
    const Vehicle* v = ExistingVehicle(c.i(0));
    return v == nullptr ? 0 : v->model;
}

// --- Player objects ---------------------------------------------------------

PlayerObject* ExistingObject(Call& c) {
    // Objects are stored per player, so an id is looked up only among those of the player in
    // argument 0. The pointer refers to the entry in that player's container and must not be used
    // after the object is destroyed.
    Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr) return nullptr;
    const auto found = p->objects.find(c.i(1));
    return found == p->objects.end() ? nullptr : &found->second;
}

cell CreatePlayerObjectNative(Call& c) {
    if (ConnectedPlayer(c.i(0)) == nullptr) return kInvalidObject;
    // Arguments 1, 2 to 4, 5 to 7 and 8 fill PlayerObject in field order, so reordering its fields
    // would silently mix up the values.
    return CreatePlayerObject(c.i(0), PlayerObject{c.i(1), c.vec(2), c.vec(5), c.f(8)});
}

cell SetPlayerObjectPos(Call& c) {
    PlayerObject* object = ExistingObject(c);
    if (object == nullptr) return 0;
    object->pos = c.vec(2);
    return 1;
}

cell SetPlayerObjectRot(Call& c) {
    PlayerObject* object = ExistingObject(c);
    if (object == nullptr) return 0;
    object->rot = c.vec(2);
    return 1;
}

cell DestroyPlayerObjectNative(Call& c) {
    if (ExistingObject(c) == nullptr) return 0;
    DestroyPlayerObject(c.i(0), c.i(1));
    return 1;
}

cell EditPlayerObject(Call& c) {
    if (ExistingObject(c) == nullptr) return 0;
    // PlayerSlot needs no check of its own here: ExistingObject has just confirmed that the same
    // player is connected and owns the object.
    PlayerSlot(c.i(0)).editingObject = c.i(1);
    return 1;
}

// --- Per-player variables ---------------------------------------------------

cell GetPVarInt(Call& c) {
    std::string name;
    const Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr || !c.text(1, &name)) return 0;
    // Looks up without inserting, so asking for an unknown name does not create a variable. The
    // script gets 0 for it, the same as for a variable set to 0.
    const auto found = p->pvars.find(name);
    return found == p->pvars.end() ? 0 : found->second;
}

cell SetPVarInt(Call& c) {
    std::string name;
    Player* p = ConnectedPlayer(c.i(0));
    if (p == nullptr || !c.text(1, &name)) return 0;
    // Creates the variable on first use and overwrites it afterwards.
    p->pvars[name] = c.i(2);
    return 1;
}

// --- The table --------------------------------------------------------------

struct NativeEntry {
    // The name serves for binding, fault injection and traces. The signature does double duty: its
    // length is the required argument count and its letters tell describe how to print each
    // argument, so it must agree with the indexes impl reads.
    const char* name;
    const char* signature;
    cell (*impl)(Call&);
};

// A row's position is the index that Native and Dispatch use, and also its place in the table
// ServerNatives returns. Two rows use functions ending in Native because the plain names belong to
// the world functions they call.
constexpr NativeEntry kNatives[] = {
    {"SendClientMessage", "ics", SendClientMessage},
    {"SendClientMessageToAll", "cs", SendClientMessageToAll},
    {"GameTextForPlayer", "isii", GameTextForPlayer},
    {"Kick", "i", Kick},
    {"TextDrawCreate", "ffs", TextDrawCreate},
    {"TextDrawDestroy", "i", TextDrawDestroy},
    {"TextDrawLetterSize", "iff", TextDrawLetterSize},
    {"TextDrawAlignment", "ii", TextDrawAlignment},
    {"TextDrawColor", "ic", TextDrawColor},
    {"TextDrawSetShadow", "ii", TextDrawSetShadow},
    {"TextDrawSetOutline", "ii", TextDrawSetOutline},
    {"TextDrawBackgroundColor", "ic", TextDrawBackgroundColor},
    {"TextDrawFont", "ii", TextDrawFont},
    {"TextDrawSetProportional", "ii", TextDrawSetProportional},
    {"TextDrawShowForPlayer", "ii", TextDrawShowForPlayer},
    {"TextDrawHideForPlayer", "ii", TextDrawHideForPlayer},
    {"TextDrawHideForAll", "i", TextDrawHideForAll},
    {"TextDrawSetString", "is", TextDrawSetString},
    {"ShowPlayerDialog", "iiissss", ShowPlayerDialog},
    {"SetPlayerPos", "ifff", SetPlayerPos},
    {"GetPlayerPos", "iFFF", GetPlayerPos},
    {"SetPlayerInterior", "ii", SetPlayerInterior},
    {"GetPlayerInterior", "i", GetPlayerInterior},
    {"GetPlayerName", "iSi", GetPlayerName},
    {"GetPlayerVehicleID", "i", GetPlayerVehicleID},
    {"PlayerPlaySound", "iifff", PlayerPlaySound},
    {"SetPlayerRaceCheckpoint", "iifffffff", SetPlayerRaceCheckpoint},
    {"DisablePlayerRaceCheckpoint", "i", DisablePlayerRaceCheckpoint},
    {"IsPlayerInRaceCheckpoint", "i", IsPlayerInRaceCheckpoint},
    {"IsPlayerConnected", "i", IsPlayerConnected},
    {"IsPlayerInAnyVehicle", "i", IsPlayerInAnyVehicle},
    {"SetVehiclePos", "ifff", SetVehiclePos},
    {"LinkVehicleToInterior", "ii", LinkVehicleToInterior},
    {"GetVehicleHealth", "iF", GetVehicleHealth},
    {"GetVehicleModel", "i", GetVehicleModel},
    {"CreatePlayerObject", "iifffffff", CreatePlayerObjectNative},
    {"SetPlayerObjectPos", "iifff", SetPlayerObjectPos},
    {"SetPlayerObjectRot", "iifff", SetPlayerObjectRot},
    {"DestroyPlayerObject", "ii", DestroyPlayerObjectNative},
    {"GetPVarInt", "is", GetPVarInt},
    {"SetPVarInt", "isi", SetPVarInt},
    {"EditPlayerObject", "ii", EditPlayerObject},
};
constexpr int kNativeCount = static_cast<int>(std::size(kNatives));
// Adding or removing a row stops the build until this number is changed too, so a native cannot
// drop out of the table unnoticed.
static_assert(kNativeCount == 42);

// Common entry for all natives. The order is: armed fault, argument count, heap overflow, then the
// native itself. The implementations rely on the count check, since Call reads arguments without
// bounds.
cell Dispatch(int index, abi::Amx* amx, const cell* params) {
    const NativeEntry& entry = kNatives[index];
    // Comes before the refusals below, so it is reached even by a call with the wrong argument
    // count or from a script whose heap has overflowed.
    RaiseArmedFault(entry.name);
    const int expected = static_cast<int>(std::char_traits<char>::length(entry.signature));
    // The script passes the argument size in bytes, not a count. "ics" has three letters, so with
    // 4-byte cells params[0] must be 12. The match must be exact; extra arguments are refused as
    // well.
    if (params == nullptr || params[0] != expected * static_cast<cell>(sizeof(cell))) {
        std::fprintf(stderr, "kerbo-host: %s called with %d argument bytes, expects %d\n",
                     entry.name, params == nullptr ? -1 : params[0],
                     expected * static_cast<int>(sizeof(cell)));
        // Only the byte count is traced, because decoding by signature could read past the
        // arguments that were actually passed. A null params shows as -1.
        if (tracing) {
            Emit(std::string("trace ") + entry.name + "(<" +
                 std::to_string(params == nullptr ? -1 : params[0]) + " argument bytes>) = 0");
        }
        return 0;
    }
    // After an allotment overflowed the heap, the script's memory is not
    // what the plugin thinks: the call is refused and the scenario ends.
    if (Script* script = ScriptOf(amx); script != nullptr && script->heapOverflow() != nullptr) {
        HeapOverflow& overflow = *script->heapOverflow();
        // Keeps the first name only; later calls are refused too but must not replace it, as the
        // first native is the one that followed the overflowing allotment.
        if (overflow.native.empty()) overflow.native = entry.name;
        return 0;
    }
    Call call(amx, params, entry.signature);
    if (!tracing) return entry.impl(call);
    // The trace line needs the result, which exists only after the native has emitted its own
    // lines. Capturing those lines lets the trace go out first: a traced Kick of player 2 gives
    // "trace Kick(2) = 1" and then "kick 2".
    BeginCapture();
    const cell result = entry.impl(call);
    std::vector<std::string> effects = EndCapture();
    Emit(call.describe(entry.name, result));
    for (std::string& line : effects) Emit(std::move(line));
    return result;
}

// A native is called with only the instance and its parameters, nothing that says which native it
// is. Each table row therefore gets its own instantiation, with the index built in.
template <int Index>
cell Native(abi::Amx* amx, const cell* params) {
    return Dispatch(Index, amx, params);
}

// Expands to one entry per index in ascending order, pairing each name with the function that
// dispatches to the same row. The name pointers refer to string literals, so they stay valid for
// the whole run.
template <int... Index>
std::vector<abi::NativeInfo> MakeTable(std::integer_sequence<int, Index...>) {
    return {abi::NativeInfo{kNatives[Index].name, &Native<Index>}...};
}

}  // namespace

const std::vector<abi::NativeInfo>& ServerNatives() {
    // Built on the first call and then reused, so callers may keep the reference and the name
    // pointers in it.
    static const std::vector<abi::NativeInfo> table =
        MakeTable(std::make_integer_sequence<int, kNativeCount>{});
    return table;
}

// Applies to all scripts at once, as the switch is shared by the whole process and not kept per
// instance.
void SetNativeTrace(bool on) { tracing = on; }

}  // namespace kerbo::hostsim
