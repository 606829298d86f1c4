/*
 * Turns argv into a CommandLine in two passes. getopt_long first takes the options, and the values
 * of --port and --at are checked as they come; then checkCommand judges the remaining words,
 * because whether a file is needed and which options fit depend on both. The first fault ends the
 * work with its text in `error`. The helpers that name a faulty option read getopt's globals, so
 * they must run before the next getopt_long call.
 */
#include "cli/options.h"

#include <getopt.h>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/clock_time.h"
#include "device/com_name.h"
#include "device/network_address.h"

namespace {

// Starts above every character code, so these values cannot collide with the short letters, and
// optionName can tell the two apart by the bound 256.
enum LongOnly : int { optionAt = 256, optionUnit, optionCsv };

// The entry with a null name ends the table for getopt_long and for the loop in valueGivenToFlag.
// A new short letter must also go into the string given to getopt_long.
const option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'V'},
    {"port", required_argument, nullptr, 'p'},    {"force", no_argument, nullptr, 'f'},
    {"at", required_argument, nullptr, optionAt}, {"unit", no_argument, nullptr, optionUnit},
    {"csv", no_argument, nullptr, optionCsv},     {nullptr, 0, nullptr, 0},
};

// COM1 to COM4 in any case, or a path: a device in the working directory is named ./NAME. (A
// network address is checked on its own.)
bool isPort(std::string_view port) {
    // A slash is enough here; whether the device exists is not looked at.
    if (port.find('/') != std::string_view::npos) return true;
    return comIndexOfName(port) >= 0;
}

// The option as the user wrote it, for a message about it.
std::string optionName(int argc, char** argv, int c) {
    // A short option is named by its letter, since it may stand in a group: in "-fx" the unknown
    // one is "-x". For other values the word getopt has just passed is used, cut at "=", so
    // "--prot=COM1" gives "--prot".
    if (c > 0 && c < 256) return std::string("-") + char(c);
    const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "?";
    return std::string(word, std::strcspn(word, "="));
}

// A long option that takes no value written with one ("--force=yes"): its name, else empty.
std::string valueGivenToFlag(int argc, char** argv) {
    const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    std::string_view arg = word;
    size_t equals = arg.find('=');
    if (arg.substr(0, 2) != "--" || equals == std::string_view::npos) return {};
    // In "--force=yes" the sign is at 7, so the name is the 5 characters from 2, "force".
    // Beginnings count as well, because getopt_long accepts shortened names: "--fo=yes" is
    // reported as --force.
    std::string_view name = arg.substr(2, equals - 2);
    const option* match = nullptr;
    for (const option* o = longOptions; o->name; ++o)
        if (!name.empty() && std::string_view(o->name).substr(0, name.size()) == name) {
            if (match) return {};  // ambiguous: getopt says unknown
            match = o;
        }
    return match && match->has_arg == no_argument ? std::string("--") + match->name : std::string();
}

// An option of one command given with another.
const char* misplacedOption(const CommandLine& line) {
    // Reports the first misfit in this order, even if there are more. --port is refused by ports
    // alone, so "list FILE" accepts it.
    const std::string& c = line.command;
    if (!line.port.empty() && c == "ports") return "--port";
    if (line.force && c != "read") return "--force";
    if (line.at && c != "clock") return "--at";
    if (line.unit && c != "list") return "--unit";
    if (line.csv && c != "list") return "--csv";
    return nullptr;
}

bool checkCommand(CommandLine& line, const std::vector<std::string>& words, std::string& error) {
    if (words.empty()) {
        error = "hiányzik a parancs";
        return false;
    }
    line.command = words[0];
    const std::string& c = line.command;
    // list needs a file unless --unit is given, so the options must have been read before this.
    bool takesFile = c == "send" || c == "read" || c == "check" || (c == "list" && !line.unit);
    if (c != "send" && c != "read" && c != "clock" && c != "check" && c != "list" && c != "ports") {
        error = "ismeretlen parancs: " + c;
        return false;
    }
    if (takesFile && words.size() < 2) {
        error = c + ": hiányzik a file neve";
        return false;
    }
    // The first word too many is named: "send a b" has 3 words against 2, giving "b"; "clock now"
    // has 2 against 1, giving "now".
    if (words.size() > (takesFile ? 2u : 1u)) {
        error = c + ": fölösleges argumentum: " + words[takesFile ? 2 : 1];
        return false;
    }
    if (takesFile) line.file = words[1];
    if (const char* option = misplacedOption(line)) {
        error = c + ": nem érvényes kapcsoló: " + option;
        return false;
    }
    return true;
}

}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    line = CommandLine{};
    // Keeps getopt from printing its own messages; the caller gets `error` instead.
    opterr = 0;
    optind = 0;  // from the start, with getopt's state reset
    for (;;) {
        // The leading colon makes a missing value come back as ':' instead of '?', which gives it
        // a message of its own.
        int c = getopt_long(argc, argv, ":hVp:f", longOptions, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'h': line.action = CommandLine::Action::help; break;
        case 'V':
            // Help wins over version in whichever order they are given.
            if (line.action != CommandLine::Action::help) line.action = CommandLine::Action::version;
            break;
        case 'p':
            line.port = optarg;
            // An empty port means the one in zevlon7.cfg, so an empty value given by hand must not
            // pass as that.
            if (line.port.empty()) {
                error = "hiányzik a kapcsoló értéke: --port";
                return false;
            }
            // Tested before isPort, which would accept any address for its slashes. The parsed
            // address is dropped; the text itself is what `line` keeps.
            if (NetworkAddress address; isNetworkAddress(line.port)) {
                if (AddressParse fault = parseNetworkAddress(line.port, address); fault != AddressParse::ok) {
                    error = "hibás port: " + line.port + ": " + std::string(addressParseText(fault));
                    return false;
                }
            } else if (!isPort(line.port)) {
                error = "hibás port: " + line.port +
                        " (COM1-COM4, az eszköz útvonala /-rel, vagy rfc2217://GÉP:PORT, tcp://GÉP:PORT)";
                return false;
            }
            break;
        case 'f': line.force = true; break;
        case optionAt:
            line.at = parseClockTime(optarg);
            if (!line.at) {
                error = std::string("hibás idöpont: ") + optarg + " (ÉÉÉÉ-HH-NN ÓÓ:PP)";
                return false;
            }
            break;
        case optionUnit: line.unit = true; break;
        case optionCsv: line.csv = true; break;
        // The 0 makes optionName use the word as written, "--port" or "-p".
        case ':': error = "hiányzik a kapcsoló értéke: " + optionName(argc, argv, 0); return false;
        default:
            // getopt_long returns '?' for an unknown option and also for a flag given a value, so
            // the second is looked for first.
            if (std::string flag = valueGivenToFlag(argc, argv); !flag.empty()) {
                error = "nem kap értéket a kapcsoló: " + flag;
                return false;
            }
            error = "ismeretlen kapcsoló: " + optionName(argc, argv, optopt);
            return false;
        }
    }
    // Help and version need no command, but a faulty option has already returned false above, even
    // beside --help.
    if (line.action != CommandLine::Action::run) return true;
    // getopt_long by default moves the other words behind the options, so "read --force a" leaves
    // "read" and "a" from optind on.
    std::vector<std::string> words(argv + optind, argv + argc);
    return checkCommand(line, words, error);
}

// One literal, not to be freed. It repeats by hand the commands, options and exit statuses, so a
// change to any of those has to be made here too.
const char* usageText() {
    return "Használat: zevlon7 [PARANCS] [KAPCSOLÓK]\n"
           "Parancs nélkül a képernyös program indul.\n"
           "\n"
           "Parancsok:\n"
           "  send FILE     a file programjait a mikrogépbe tölti\n"
           "  read FILE     a mikrogép programjait a file-ba menti\n"
           "  clock         a mikrogép óráját e gép idejére állítja\n"
           "  check FILE    összeveti a mikrogép programjait a file-éval\n"
           "  list FILE     kiírja a file programjait, ahogy a táblázat mutatja\n"
           "  list --unit   kiírja a mikrogép programjait\n"
           "  ports         kiírja a COM1-COM4 eszközét és állandó neveit\n"
           "\n"
           "Kapcsolók:\n"
           "  -p, --port PORT  COM1-COM4, az eszköz útvonala, vagy hálózati port:\n"
           "                   rfc2217://GÉP:PORT, tcp://GÉP:PORT; enélkül a zevlon7.cfg\n"
           "                   portja, ennek híján COM1\n"
           "  -f, --force      read: a meglévö file-t is felülírja\n"
           "      --at IDÖ     clock: ehhez az idöhöz állít (\"ÉÉÉÉ-HH-NN ÓÓ:PP\")\n"
           "      --unit       list: a mikrogép programjait írja ki\n"
           "      --csv        list: CSV, fejléccel, táblázatkezelönek\n"
           "  -h, --help       ez a leírás\n"
           "  -V, --version    a program változata\n"
           "\n"
           "Kilépési kód: 0 kész, 1 eltérés (check), 2 hibás parancssor, 3 file hiba\n"
           "vagy a kimenet nem írható, 4 a port nem nyitható meg, 5 a mikrogép nem vagy\n"
           "hibásan válaszolt.\n";
}
