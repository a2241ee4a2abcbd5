// The shipped interface script (examples/server/filterscripts/kerbo.pwn)
// against kerbo's own lists: the callback natives with their arguments, the
// server natives kerbo calls, the marker and the heap. No script compiler can
// run here, so the file is read as text, in the plain form it is written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "callback_native_names.h"
#include "host/invoker.h"
#include "plugin/callbacks.h"
#include "server_natives.h"

namespace kerbo::testing {
namespace {

// Appended to KERBO_SOURCE_DIR as it stands, hence the leading slash.
constexpr const char* kScriptPath = "/examples/server/filterscripts/kerbo.pwn";
// The public function of the script in which each server native has to be called at least once.
constexpr const char* kMarker = "Kerbo_Interface_Function";
// The callbacks whose result is kerbo's answer (docs/interface-script.md).
const std::set<std::string> kReturnsKerbosAnswer = {"OnPlayerCommandText", "OnRconCommand",
                                                    "OnDialogResponse"};

// A file that cannot be opened reads as an empty text, so the tests check for that themselves.
// Binary mode keeps the line ends as they are, which the edits with "\n" further down depend on.
std::string ReadScript() {
    std::ifstream in(std::string(KERBO_SOURCE_DIR) + kScriptPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source with its comments blanked, texts kept.
std::string WithoutComments(const std::string& source) {
    // Nothing is put in a comment's place, so the code on its two sides moves together.
    std::string code;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '"') {
            // A text is copied whole, so a // inside it does not count as a comment. It runs to
            // the next quote: the plain form has no escaped quotes.
            const std::size_t end = source.find('"', i + 1);
            code += source.substr(i, end - i + 1);
            i = end;
        } else if (source.compare(i, 2, "//") == 0) {
            // Stops one before the line end, so that the loop's ++i lands on it and it is kept.
            // Parse finds directives line by line, and NeverRuns looks for a declaration at the
            // start of a line.
            i = source.find('\n', i) - 1;
        } else if (source.compare(i, 2, "/*") == 0) {
            // Points at the closing slash, which ++i then steps over.
            i = source.find("*/", i) + 1;
        } else {
            code += source[i];
        }
    }
    return code;
}

// Splits at each comma, trims the blanks and drops empty parts, so "playerid, reason" gives two
// parts and an empty list none. Nesting is not looked at: a comma within a text or an inner call
// would split there too. Declarations and calls both go through here, which makes their counts
// comparable.
std::vector<std::string> SplitArguments(const std::string& list) {
    std::vector<std::string> parts;
    std::istringstream in(list);
    for (std::string part; std::getline(in, part, ',');) {
        const std::size_t first = part.find_first_not_of(" \t\n");
        if (first == std::string::npos) continue;
        parts.push_back(part.substr(first, part.find_last_not_of(" \t\n") - first + 1));
    }
    return parts;
}

// A declared parameter's kind as kerbo's lists write it: s a text, f a
// float, i a cell; & (by reference) is no kind a callback passes.
char Kind(const std::string& parameter) {
    // Gives 'r', which never equals one of kerbo's kinds, so a parameter by reference always shows
    // up as a difference.
    if (parameter[0] == '&') return 'r';
    // Comes before the test for Float:, so an array counts as a text whatever its tag.
    if (parameter.size() > 2 && parameter.ends_with("[]")) return 's';
    if (parameter.starts_with("Float:")) return 'f';
    return 'i';
}

// One letter for each parameter, in order: "playerid, reason" gives "ii". A leading const is taken
// off first, since Kind judges by how the parameter begins.
std::string Kinds(const std::vector<std::string>& parameters) {
    std::string kinds;
    for (const std::string& p : parameters)
        kinds += Kind(p.starts_with("const ") ? p.substr(6) : p);
    return kinds;
}

// A parameter's name: what a forwarding call passes on.
std::string ParameterName(std::string parameter) {
    // Takes off const, the brackets and the tag: "const text[]" becomes "text" and "Float:fRotZ"
    // becomes "fRotZ".
    if (parameter.starts_with("const ")) parameter = parameter.substr(6);
    if (parameter.ends_with("[]")) parameter.resize(parameter.size() - 2);
    const std::size_t colon = parameter.find(':');
    return colon == std::string::npos ? parameter : parameter.substr(colon + 1);
}

// A public function. The parameters stay one unsplit text, because a public is compared with its
// forward and its native character by character, blanks included.
struct Function {
    std::string parameters;  // as declared
    std::string body;        // between the braces
};

// What Parse found, as the checks below read it. Natives keep each declaration so that a double
// one can be reported; of forwards and publics with the same name the last one counts.
struct Script {
    std::string code;  // without its comments
    std::vector<std::string> directives;
    std::map<std::string, std::vector<std::string>> natives;  // all declarations of each
    std::map<std::string, std::string> forwards;
    std::map<std::string, Function> publics;
    std::vector<std::string> problems;  // what breaks the plain form
};

// Counts braces from `open`, which must be the index of a '{', and returns what lies between it
// and its partner. The result is empty if the braces do not close or if `open` is npos, as when a
// public has no body after it. Braces within texts count as well.
std::string BodyAt(const std::string& code, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '{') ++depth;
        if (code[i] == '}' && --depth == 0) return code.substr(open + 1, i - open - 1);
    }
    return {};
}

Script Parse(const std::string& source) {
    Script script;
    script.code = WithoutComments(source);
    const std::string& code = script.code;
    std::istringstream lines(code);
    for (std::string line; std::getline(lines, line);) {
        // Only a # in the first column makes a directive.
        if (line.starts_with("#")) script.directives.push_back(line);
    }
    // A parameter list ends at the first closing parenthesis. The name must follow the word native
    // directly, so a declaration with a tag before the name is not found.
    const std::regex native(R"(\bnative\s+(\w+)\s*\(([^)]*)\)\s*;)");
    for (std::sregex_iterator m(code.begin(), code.end(), native), end; m != end; ++m)
        script.natives[(*m)[1]].push_back((*m)[2]);
    const std::regex declaration(R"(\b(forward|public)\s+(\w+)\s*\(([^)]*)\))");
    // The matches come in the order of the text, so a forward is known by the time its public is
    // reached only if it stands above it.
    for (std::sregex_iterator m(code.begin(), code.end(), declaration), end; m != end; ++m) {
        const std::string name = (*m)[2];
        if ((*m)[1] == "forward") {
            script.forwards[name] = (*m)[3];
            continue;
        }
        // A fault here is noted but the public is still recorded, so the later checks do not also
        // report it as absent. The count comes first because operator[] would add an empty
        // forward.
        if (script.forwards.count(name) == 0)
            script.problems.push_back("no forward before " + name);
        else if (script.forwards[name] != (*m)[3])
            script.problems.push_back("forward and public " + name + " differ");
        // Searches from the end of the matched declaration, so the brace found is the first one
        // after its parameters.
        const std::size_t open = code.find('{', m->position() + m->length());
        script.publics[name] = Function{(*m)[3], BodyAt(code, open)};
    }
    return script;
}

std::vector<std::string> ServerNativeNames() {
    std::vector<std::string> names;
    // In the order of the ids; KerboHostOffersTheNativesOfKerbosLists compares order as well as
    // names.
    for (int i = 0; i < host::kNativeCount; ++i)
        names.push_back(host::NativeName(static_cast<host::NativeId>(i)));
    return names;
}

std::vector<std::string> CallbackNativeNames() {
    std::vector<std::string> names;
    // The table has no length of its own here: an entry without a name ends it.
    for (const abi::NativeInfo* n = plugin::CallbackNatives(); n->name; ++n)
        names.push_back(n->name);
    return names;
}

// Calls of `native` in `code` (not its declaration), each as its list of
// arguments.
std::vector<std::vector<std::string>> CallsOf(const std::string& native, const std::string& code) {
    std::vector<std::vector<std::string>> calls;
    // Takes everything up to the last parenthesis before the semicolon. The \b keeps a callback's
    // name from matching inside its native's, since the underscore of n_ is a word character too.
    const std::regex call("\\b" + native + R"(\s*\(([^;]*)\)\s*;)");
    for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m) {
        const std::size_t at = m->position();
        // Seven is the length of "native ". The first condition keeps at - 7 from wrapping around
        // near the start of the code.
        if (at >= 7 && code.compare(at - 7, 7, "native ") == 0) continue;  // its declaration
        calls.push_back(SplitArguments((*m)[1]));
    }
    return calls;
}

// The marker's body is one `if` on a global that nothing sets: should a
// script call the marker, nothing happens to player 0.
bool NeverRuns(const std::string& body, const std::string& code) {
    std::smatch guard;
    static const std::regex kGuard(R"(^\s*if \((\w+)\)\s*\{)");
    if (!std::regex_search(body, guard, kGuard)) return false;
    const std::string name = guard[1];
    // The guard's match ends with the '{', so the rest begins at that brace, as BodyAt needs it.
    const std::string rest = body.substr(guard.length() - 1);
    const std::string afterGuard = BodyAt(rest, 0);
    // Skips the inner body and its two braces; after them only "return 1;" may follow. A call
    // placed behind the if would run whenever the marker is called, and is refused here.
    const bool bodyIsTheIf =
        std::regex_match(rest.substr(afterGuard.size() + 2), std::regex(R"(\s*return 1;\s*)"));
    // The semicolon must follow the name at once, so a declaration with a starting value such as
    // "= true" fails.
    const bool declared = std::regex_search(code, std::regex("\\nnew bool:" + name + ";"));
    // Finds plain and compound assignments, such as = and +=. The character after the = must not
    // be another one, so a comparison with == is no assignment.
    const bool set = std::regex_search(code, std::regex("\\b" + name + R"(\s*[-+*/|&]?=[^=])"));
    return bodyIsTheIf && declared && !set;
}

using Problems = std::vector<std::string>;

void CheckDirectives(const Script& script, Problems& problems) {
    bool heap = false;
    for (const std::string& line : script.directives) {
        if (!line.starts_with("#pragma")) problems.push_back("a directive beyond #pragma: " + line);
        if (std::regex_match(line, std::regex(R"(#pragma\s+dynamic\s+16384\s*)"))) heap = true;
    }
    if (!heap) problems.push_back("no #pragma dynamic 16384");
    // Without the float include no rational literal compiles.
    if (std::regex_search(script.code, std::regex(R"(\b[0-9]+\.[0-9])")))
        problems.push_back("a float literal without #pragma rational");
}

// Callback native `index` of kerbo's table: declared with the arguments kerbo
// reads, and called by the server callback of its name with that callback's
// own arguments, under the callback's return rule.
void CheckCallback(const Script& script, int index, Problems& problems) {
    static const std::regex kBlanks(R"(\s+)");
    // Meant for a body whose runs of blanks are already single spaces; the last space is what
    // remains of the line end before the closing brace.
    static const std::regex kEndsReturningOne(R"(\); return 1; $)");
    const std::string native = plugin::CallbackNatives()[index].name;
    // Without a declaration there is nothing to compare the rest with, so the check of this
    // callback ends with one problem. The same holds below for a public that is absent.
    const auto declared = script.natives.find(native);
    if (declared == script.natives.end()) {
        problems.push_back("no native " + native);
        return;
    }
    // The first declaration stands for the native; a second one is CheckNothingElse's to report.
    const std::vector<std::string> parameters = SplitArguments(declared->second.front());
    // The argument kinds are looked up by the same index as the name, so the two lists of the
    // plugin must run in step.
    const std::string kinds = plugin::CallbackNativeArguments(index);
    if (Kinds(parameters) != kinds)
        problems.push_back(native + " takes " + Kinds(parameters) + ", kerbo reads " + kinds);
    // Drops the "n_": n_OnPlayerSpawn is called by the public OnPlayerSpawn.
    const std::string callback = native.substr(2);
    const auto forwarding = script.publics.find(callback);
    if (forwarding == script.publics.end()) {
        problems.push_back("no public " + callback);
        return;
    }
    if (forwarding->second.parameters != declared->second.front())
        problems.push_back("public " + callback + " and native " + native + " differ");
    std::vector<std::string> names;
    for (const std::string& p : parameters) names.push_back(ParameterName(p));
    const std::vector<std::vector<std::string>> calls = CallsOf(native, forwarding->second.body);
    // The names are compared in order, so two swapped colours are caught although their kinds are
    // the same. The count is tested first, as front() needs at least one call.
    if (calls.size() != 1 || calls.front() != names)
        problems.push_back(callback + " does not pass its arguments to " + native +
                           " once, in order");
    // Makes the layout irrelevant: a call and "return 1;" on two lines become "
    // n_OnPlayerUpdate(playerid); return 1; ".
    const std::string body = std::regex_replace(forwarding->second.body, kBlanks, " ");
    const bool returnsAnswer = body.find("return " + native + "(") != std::string::npos;
    const bool returnsOne = std::regex_search(body, kEndsReturningOne);
    // The rule holds both ways. The three callbacks of the set must return the native's result,
    // and any other must end with return 1, so one that passes on an answer nobody expects is
    // named too.
    if (kReturnsKerbosAnswer.count(callback) ? !returnsAnswer : !returnsOne)
        problems.push_back(callback + " breaks its return rule");
}

// The marker: each server native declared and called in it with the
// declared number of arguments, behind a variable that is never set.
void CheckMarker(const Script& script, Problems& problems) {
    // An absent marker is reported once. The loop then still checks that each native is declared,
    // but skips its use, which would otherwise add a line for each native.
    const auto marker = script.publics.find(kMarker);
    if (marker == script.publics.end()) {
        problems.push_back(std::string("no public ") + kMarker);
    } else if (!NeverRuns(marker->second.body, script.code)) {
        problems.push_back(std::string(kMarker) +
                           "'s calls are not behind a variable that is never set");
    }
    for (const std::string& native : ServerNativeNames()) {
        const auto declared = script.natives.find(native);
        if (declared == script.natives.end()) {
            problems.push_back("no native " + native);
            continue;
        }
        if (marker == script.publics.end()) continue;
        const auto calls = CallsOf(native, marker->second.body);
        if (calls.empty()) problems.push_back(native + " is not used in " + kMarker);
        for (const auto& arguments : calls) {
            // Only the number of arguments is compared, not their kinds.
            if (arguments.size() != SplitArguments(declared->second.front()).size())
                problems.push_back(native + " called with a wrong number of arguments");
        }
    }
}

// Nothing declared twice, nothing beyond kerbo's natives and callbacks, and
// none of the game mode's variables set (they are the game mode's to set).
void CheckNothingElse(const Script& script, Problems& problems) {
    // The two lists together are all the natives the script may declare.
    std::set<std::string> kerbos;
    for (const std::string& name : CallbackNativeNames()) kerbos.insert(name);
    for (const std::string& name : ServerNativeNames()) kerbos.insert(name);
    for (const auto& [name, declarations] : script.natives) {
        if (declarations.size() != 1)
            problems.push_back("native " + name + " declared more than once");
        if (kerbos.count(name) == 0)
            problems.push_back("native " + name + " is no native of kerbo's");
    }
    for (const auto& [name, function] : script.publics) {
        // It is enough to ask for a native n_ with this name in the script: if that native is not
        // kerbo's either, the loop above has already named it.
        if (name != kMarker && script.natives.count("n_" + name) == 0)
            problems.push_back("public " + name + " is no callback kerbo reads");
    }
    // The marker's own body is cut out first, as a call of SetPVarInt there never runs and is
    // allowed. The text of the variables' names is searched for in the whole code, the marker
    // included.
    std::string outsideMarker = script.code;
    const auto marker = script.publics.find(kMarker);
    if (marker != script.publics.end() && !marker->second.body.empty())
        outsideMarker.erase(outsideMarker.find(marker->second.body), marker->second.body.size());
    if (!CallsOf("SetPVarInt", outsideMarker).empty() ||
        script.code.find("\"Kerbo_Player") != std::string::npos)
        problems.push_back("the script sets a variable of the game mode's");
}

// Everything in `source` that breaks kerbo's contract with its interface
// script, each in a line; empty when it keeps it.
Problems ProblemsOf(const std::string& source) {
    // Begins with what Parse noted and runs each check whatever the others found, so one edit may
    // give several lines.
    const Script script = Parse(source);
    Problems problems = script.problems;
    CheckDirectives(script, problems);
    for (int i = 0; i < plugin::kCallbackNativeCount; ++i) CheckCallback(script, i, problems);
    CheckMarker(script, problems);
    CheckNothingElse(script, problems);
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(InterfaceScriptTest, KerboHostOffersTheNativesOfKerbosLists) {
    // Both lists are compared as vectors, so kerbo-host has to offer the natives in kerbo's order
    // too.
    EXPECT_EQ(hostsim::CallbackNativeNames(), CallbackNativeNames());
    std::vector<std::string> server;
    for (const abi::NativeInfo& native : hostsim::ServerNatives()) server.push_back(native.name);
    EXPECT_EQ(server, ServerNativeNames());
}

TEST(InterfaceScriptTest, TheShippedScriptKeepsKerbosContract) {
    const std::string source = ReadScript();
    ASSERT_FALSE(source.empty()) << KERBO_SOURCE_DIR << kScriptPath;
    // Comparing texts instead of testing for an empty list makes a failure print each problem on a
    // line of its own.
    EXPECT_EQ(Joined(ProblemsOf(source)), "");
    const Script script = Parse(source);
    // The natives are keyed by name, so this counts different names: each callback native and each
    // server native, and nothing more. The publics are one for each callback and the marker.
    EXPECT_EQ(script.natives.size(),
              static_cast<std::size_t>(plugin::kCallbackNativeCount + host::kNativeCount));
    EXPECT_EQ(script.publics.size(), static_cast<std::size_t>(plugin::kCallbackNativeCount + 1));
}

// Each a fault an edit of the script could bring, and the problem it must
// raise: the check catches what it is there for.
TEST(InterfaceScriptTest, AnEditThatBreaksTheContractIsNamed) {
    // `from` is replaced by `to` where it first occurs; `problem` is the whole line that must then
    // be among those reported.
    struct Case {
        const char* from;
        const char* to;
        const char* problem;
    };
    // The kinds show what was lost: without `reason`, "ii" becomes "i", and without its tag fRotZ
    // turns the last f into an i. One edit can break several rules. Dropping `reason` from the
    // native also makes it differ from its public, and the call no longer passes the declared
    // arguments.
    const Case cases[] = {
        {"#pragma dynamic 16384", "#pragma dynamic 4096", "no #pragma dynamic 16384"},
        {"#pragma dynamic 16384", "#pragma dynamic 16384\n#include <a_samp>",
         "a directive beyond #pragma: #include <a_samp>"},
        {"native n_OnPlayerDisconnect(playerid, reason);", "native n_OnPlayerDisconnect(playerid);",
         "n_OnPlayerDisconnect takes i, kerbo reads ii"},
        {"Float:fRotZ);\n", "fRotZ);\n",
         "n_OnPlayerEditObject takes iiiifffffi, kerbo reads iiiiffffff"},
        {"native Kick(playerid);", "native Kick(playerid);\nnative Kick(playerid);",
         "native Kick declared more than once"},
        {"native GetVehicleModel(vehicleid);", "", "no native GetVehicleModel"},
        {"        EditPlayerObject(0, 0);\n", "",
         "EditPlayerObject is not used in Kerbo_Interface_Function"},
        {"SetPlayerPos(0, x, y, z);", "SetPlayerPos(0, 0.0, 0.0, 0.0);",
         "a float literal without #pragma rational"},
        {"GetPlayerName(0, name, sizeof name);", "GetPlayerName(0, name);",
         "GetPlayerName called with a wrong number of arguments"},
        {"forward OnPlayerSpawn(playerid);\n", "", "no forward before OnPlayerSpawn"},
        {"    if (kerboNever)\n", "",
         "Kerbo_Interface_Function's calls are not behind a variable that is never set"},
        {"new bool:kerboNever;", "new bool:kerboNever = true;",
         "Kerbo_Interface_Function's calls are not behind a variable that is never set"},
        {"    return n_OnDialogResponse(", "    n_OnDialogResponse(",
         "OnDialogResponse breaks its return rule"},
        {"    n_OnPlayerUpdate(playerid);\n    return 1;", "    return n_OnPlayerUpdate(playerid);",
         "OnPlayerUpdate breaks its return rule"},
        {"n_OnVehicleRespray(playerid, vehicleid, color1, color2);",
         "n_OnVehicleRespray(playerid, vehicleid, color2, color1);",
         "OnVehicleRespray does not pass its arguments to n_OnVehicleRespray once, in order"},
        {"public OnPlayerConnect(playerid)\n{\n",
         "public OnPlayerConnect(playerid)\n{\n    SetPVarInt(playerid, \"Kerbo_PlayerLogged\", "
         "1);\n",
         "the script sets a variable of the game mode's"},
    };
    const std::string source = ReadScript();
    for (const Case& c : cases) {
        const std::size_t at = source.find(c.from);
        // An edit that finds nothing to replace would leave the script whole and prove nothing, so
        // a row that no longer fits the script stops the test.
        ASSERT_NE(at, std::string::npos) << c.from;
        std::string edited = source;
        edited.replace(at, std::string(c.from).size(), c.to);
        const Problems problems = ProblemsOf(edited);
        // Looks for the one expected line and lets others stand beside it, as an edit may have
        // more than one consequence.
        EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end())
            << c.problem << "\nnot among:\n"
            << Joined(problems);
    }
}

}  // namespace
}  // namespace kerbo::testing
