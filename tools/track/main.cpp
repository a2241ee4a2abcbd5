// kerbo-track: checks, maps and publishes a server's race tracks with the
// plugin's own data code.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "database_commands.h"
#include "host/version.h"
#include "journal_command.h"

namespace {

// Turns the command line into one call of a command function and returns that function's result as
// the exit code. Parse sorts the words after the command into options and operands without knowing
// which command they belong to; main then checks the combination, so that a command function is
// reached only with options it takes. A mistake in the words ends with code 2 before a command
// function is called. Help and the version go to stdout with code 0.
constexpr const char* kUsage =
    "usage:\n"
    "  kerbo-track check [--settings FILE] PATH...   check track files or directories of them\n"
    "  kerbo-track map [--settings FILE] [--force] FILE -o OUT.svg\n"
    "                                                draw a track's map; replaces an existing\n"
    "                                                OUT only when it is an earlier map, or\n"
    "                                                with --force\n"
    "  kerbo-track top [--settings FILE] FILE        print a track's top ten\n"
    "  kerbo-track web [--db CONNINFO] [--force] DIR -o SITE\n"
    "                                                build the rankings web site of a server\n"
    "                                                directory (or of its scriptfiles/Kerbo);\n"
    "                                                with --db of the database, DIR giving\n"
    "                                                the settings only; refuses a SITE holding\n"
    "                                                files it did not write unless --force,\n"
    "                                                and removes its own pages that no longer\n"
    "                                                belong\n"
    "  kerbo-track import --db CONNINFO DIR          bring DIR's tracks and profiles into the\n"
    "                                                database, in one transaction; a track the\n"
    "                                                server would skip is named and left out\n"
    "  kerbo-track export --db CONNINFO [--force] DIR\n"
    "                                                write the database's tracks and careers\n"
    "                                                to DIR's Tracks and Players; refuses\n"
    "                                                directories that hold .ini files unless\n"
    "                                                --force (then replaces only what it writes)\n"
    "  kerbo-track journal FILE                      print a database store's journal or\n"
    "                                                dead-letter file (Store.journal,\n"
    "                                                Store.refused) change by change\n"
    "  kerbo-track journal --db CONNINFO --replay FILE\n"
    "                                                apply the file's changes to the database,\n"
    "                                                each once: a change applied before does\n"
    "                                                nothing\n"
    "  kerbo-track -h, --help                        this text (also after a command)\n"
    "  kerbo-track --version                         kerbo's version\n"
    "The settings file defaults to scriptfiles/Kerbo/Settings.ini in the working directory,\n"
    "else the Settings.ini beside the track's Tracks directory. CONNINFO is a libpq\n"
    "connection string; give the password through ~/.pgpass, PGPASSWORD or a service file.\n";

// One line naming the problem, then where the usage is: the whole text
// would hide the one line that matters.
int Usage(const std::string& problem) {
    // Goes to stderr, so that the message stays visible when stdout is redirected to a file.
    std::fprintf(stderr, "kerbo-track: %s\nTry 'kerbo-track --help' for the usage.\n",
                 problem.c_str());
    return 2;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// An empty string stands for an option that was not given, so an empty value, as in --db "",
// counts as absent in main's checks. An option given twice keeps its last value.
struct Arguments {
    std::string settings;
    std::string output;
    std::string database;
    std::vector<std::string> operands;
    bool force = false;
    bool replay = false;
    bool help = false;
    // Set at the first bad word, where Parse stops; the other fields then hold only what came
    // before that word.
    std::string problem;
};

// Begins at index 2, since argv[0] is the program and main reads the command from argv[1] itself.
// For "map a.ini -o a.svg" the result is the operand a.ini and the output a.svg; options and
// operands may come in any order.
Arguments Parse(int argc, char** argv) {
    Arguments args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings" || arg == "-o" || arg == "--db") {
            // The next word is the value whatever it looks like: "-o --force" sets the output to
            // "--force" and leaves force false. The one problem here is that no word is left.
            if (i + 1 >= argc) {
                args.problem = arg + " needs a value";
                return args;
            }
            (arg == "-o" ? args.output : arg == "--db" ? args.database : args.settings) = argv[++i];
        } else if (arg == "--force") {
            args.force = true;
        } else if (arg == "--replay") {
            args.replay = true;
        } else if (IsHelp(arg)) {
            args.help = true;
        } else if (arg == "--") {
            // Lets a path that begins with a dash be given. The inner loop moves the outer loop's
            // own i past the last word, so both loops end together.
            for (++i; i < argc; ++i) args.operands.push_back(argv[i]);
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" ends here too, as its first character is a dash, while an empty word
            // becomes an operand.
            args.problem = "unknown option " + arg;
            return args;
        } else {
            args.operands.push_back(arg);
        }
    }
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // The same text as for --help, but as the answer to a mistake: on stderr and with code 2.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Answered before Parse, so words after it are ignored. It counts only as the first word:
    // "check --version" is an unknown option.
    if (command == "--version") {
        std::printf("kerbo-track %s\n", kerbo::host::kVersionText);
        return 0;
    }
    const Arguments args = Parse(argc, argv);
    // Tested before the problem, so help read ahead of a bad word still wins: "map --help --bogus"
    // prints the usage, while "map --bogus --help" stops Parse at --bogus and reports that.
    if (IsHelp(command) || command == "help" || args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.problem.empty()) return Usage(args.problem);
    const std::size_t operands = args.operands.size();
    // The checks of --force, --db and --replay come before the command is looked up, so "foo
    // --force" is answered with a word about --force and not about foo.
    if (args.force && command != "map" && command != "export" && command != "web") {
        return Usage("only map, web and export take --force");
    }
    const bool databaseCommand =
        command == "web" || command == "import" || command == "export" || command == "journal";
    if (!args.database.empty() && !databaseCommand) {
        return Usage("only web, import, export and journal take --db");
    }
    if (args.replay && command != "journal") return Usage("only journal takes --replay");
    using namespace kerbo::track;
    if (command == "check") {
        if (operands == 0 || !args.output.empty()) return Usage("check takes PATH... only");
        return CheckCommand(args.settings, args.operands);
    }
    if (command == "map") {
        if (operands != 1 || args.output.empty()) return Usage("map takes FILE -o OUT.svg");
        return MapCommand(args.settings, args.operands[0], args.output, args.force);
    }
    if (command == "top") {
        if (operands != 1 || !args.output.empty()) return Usage("top takes one FILE");
        return TopCommand(args.settings, args.operands[0]);
    }
    if (command == "web") {
        // The directory supplies the settings here, so a --settings file is refused rather than
        // silently ignored.
        if (operands != 1 || args.output.empty() || !args.settings.empty()) {
            return Usage("web takes DIR -o SITE");
        }
        return WebCommand(args.operands[0], args.output, args.force, args.database);
    }
    if (command == "import" || command == "export") {
        // Both commands share this test. An import with --force has been refused above already, so
        // nothing is lost by handing the flag to the export alone.
        if (operands != 1 || args.database.empty() || !args.output.empty() ||
            !args.settings.empty()) {
            return Usage(command == "import" ? "import takes --db CONNINFO DIR"
                                             : "export takes --db CONNINFO [--force] DIR");
        }
        return command == "import" ? ImportCommand(args.database, args.operands[0])
                                   : ExportCommand(args.database, args.operands[0], args.force);
    }
    if (command == "journal") {
        // The last comparison is true when just one of --replay and --db is given: --db alone
        // compares false with false, --replay alone true with true. Both together or neither pass,
        // which are the two forms of the command.
        if (operands != 1 || !args.output.empty() || !args.settings.empty() ||
            args.replay == args.database.empty()) {
            return Usage("journal takes FILE, or --db CONNINFO --replay FILE");
        }
        return args.replay ? JournalReplayCommand(args.database, args.operands[0])
                           : JournalCommand(args.operands[0]);
    }
    // The command has to be the first word, so "kerbo-track --force map" ends here and names
    // --force as the unknown option.
    if (!command.empty() && command[0] == '-') return Usage("unknown option " + command);
    return Usage("unknown command " + command);
}
