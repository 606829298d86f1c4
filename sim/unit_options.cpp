/*
 * Turns the command line into a UnitOptions, or into one error text for the caller to print.
 * parseUnitOptions lets getopt_long split the arguments and gives those with a value to takeValue,
 * which checks and stores it. When getopt itself refuses an argument, refusal finds out why from
 * the same option table. Options stored before an error stay stored.
 */
#include "sim/unit_options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

namespace {

// Long-only options have codes past every character, so that getopt's optopt tells them apart.
enum Code : int {
    link = 256,
    state,
    log,
    noPacing,
    silent,
    wrong,
    wrongByte,
    late,
    stopAfter,
    hangupAfter,
};

// With a null flag getopt_long returns the last column as the code. The empty row at the end stops
// getopt's search and the loops below, so new options go above it.
const option longOptions[] = {
    {"link", required_argument, nullptr, link},
    {"state", required_argument, nullptr, state},
    {"log", required_argument, nullptr, log},
    {"no-pacing", no_argument, nullptr, noPacing},
    {"silent", required_argument, nullptr, silent},
    {"wrong", required_argument, nullptr, wrong},
    {"wrong-byte", required_argument, nullptr, wrongByte},
    {"late", required_argument, nullptr, late},
    {"stop-after", required_argument, nullptr, stopAfter},
    {"hangup-after", required_argument, nullptr, hangupAfter},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::string optionName(int code) {
    for (const option* o = longOptions; o->name; ++o)
        if (o->val == code) return std::string("--") + o->name;
    return std::string("-") + char(code);
}

// What getopt refused in `arg`: an unknown or ambiguous long option, or an unknown short one.
std::string refusal(std::string_view arg, int code) {
    // getopt leaves a code for a known long option given a value it does not take, as in
    // "--help=x", and for an unknown short one. For an unknown or ambiguous long name it leaves 0.
    if (code != 0) {
        for (const option* o = longOptions; o->name; ++o)
            if (o->val == code && arg.rfind("--", 0) == 0) return optionName(code) + " takes no value";
        return "unknown option -" + std::string(1, char(code));
    }
    // The name ends before '=': in "--s=1" that is at 3, so 3 - 2 = 1 character, "s", is kept. It
    // begins state, silent and stop-after, three matches, hence ambiguous; "--foo" has none and is
    // unknown.
    std::string_view name = arg.substr(2, arg.find('=') == std::string_view::npos ? arg.npos : arg.find('=') - 2);
    int matches = 0;
    for (const option* o = longOptions; o->name; ++o)
        if (std::string_view(o->name).rfind(name, 0) == 0) ++matches;
    return (matches > 1 ? "ambiguous option --" : "unknown option --") + std::string(name);
}

bool parseNumber(std::string_view text, int base, int& value) {
    // from_chars takes no leading blank or '+' and stops at the first character that is no digit.
    // The end check thus refuses "12x"; an empty or too large text sets err, and "-5" fails the
    // sign check.
    auto [ptr, err] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return err == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

bool parsePoint(std::string_view text, AckPoint& point) {
    if (text == "first") point = AckPoint::first;
    else if (text == "middle") point = AckPoint::middle;
    else if (text == "final") point = AckPoint::final;
    else return false;
    return true;
}

// Takes the value of option `code`; false when it is not one the option takes.
bool takeValue(int code, std::string_view value, UnitOptions& options) {
    int number = 0;
    switch (code) {
    case link: options.linkPath = value; return !value.empty();
    case state: options.statePath = value; return !value.empty();
    case log: options.logPath = value; return !value.empty();
    case silent: return parsePoint(value, options.silentAt);
    case wrong: return parsePoint(value, options.wrongAt);
    case wrongByte:
        // The digits come without a prefix: "0x38" stops at the 'x' and is refused, as is "100",
        // which is 256.
        if (!parseNumber(value, 16, number) || number > 0xFF) return false;
        options.wrongByte = uint8_t(number);
        return true;
    }
    // Only late, stopAfter and hangupAfter may get here, since the choice below stores any other
    // code as hangupAfter. A new option needs its own case above. 0 is a value of its own, apart
    // from the -1 that leaves the last two off.
    if (!parseNumber(value, 10, number)) return false;
    (code == late ? options.lateMs : code == stopAfter ? options.stopAfter : options.hangupAfter) = number;
    return true;
}

}  // namespace

// The defaults named here are written out by hand and must be changed together with those in
// UnitOptions.
const char* unitHelpText() {
    return "Usage: zevlon7-unit [options]\n"
           "Simulated switch unit on a pseudo-terminal. Prints the device path on the first line,\n"
           "then one line per exchange with the bytes in hex (rx: from the program, tx: to it).\n"
           "\n"
           "  --link PATH          also make PATH a symlink to the device (removed at exit)\n"
           "  --state FILE         programs and clock kept here (default zevlon7-unit.state)\n"
           "  --log FILE           add the exchanges' lines to FILE instead of printing them\n"
           "  --no-pacing          answer at once instead of at 2400 baud\n"
           "  --silent AT          send no acknowledge at AT (first, middle or final)\n"
           "  --wrong AT           send a wrong byte instead of the acknowledge at AT\n"
           "  --wrong-byte HH      the wrong byte, in hex (default 38)\n"
           "  --late MS            start every reply MS milliseconds late\n"
           "  --stop-after N       a read sends only N of its 500 data bytes\n"
           "  --hangup-after N     hang up after N data bytes of an exchange, then exit\n"
           "  -h, --help           this text\n"
           "  -V, --version        the version\n"
           "A value may also follow its option after '=' (--link=PATH). SIGTERM or SIGINT stops it.\n";
}

const char* unitVersionText() { return "zevlon7-unit " ZEVLON7_VERSION "\n"; }

ParseResult parseUnitOptions(int argc, const char* const* argv, UnitOptions& options, std::string& error) {
    // "+": options end at the first other argument and argv is never permuted; ":": a missing value is
    // told apart. optind 0 starts getopt afresh, so the options may be parsed more than once.
    optind = 0;
    // Keeps getopt from printing messages of its own; the caller gets them in `error`.
    opterr = 0;
    char* const* args = const_cast<char* const*>(argv);
    // The first option that ends the parse decides: "--help --foo" gives the help, "--foo --help"
    // the error.
    for (int code; (code = getopt_long(argc, args, "+:hV", longOptions, nullptr)) != -1;) {
        switch (code) {
        case 'h': return ParseResult::help;
        case 'V': return ParseResult::version;
        case noPacing: options.paced = false; break;
        case ':': error = optionName(optopt) + " needs a value"; return ParseResult::error;
        case '?': error = refusal(argv[optind - 1], optopt); return ParseResult::error;
        default:
            // The options left for this branch all require a value, so optarg is set. One without
            // a value needs a case above, or a null optarg would be used as text.
            if (!takeValue(code, optarg, options)) {
                error = "bad value for " + optionName(code) + ": '" + std::string(optarg) + "'";
                return ParseResult::error;
            }
        }
    }
    if (optind < argc) {
        error = "unexpected argument " + std::string(argv[optind]);
        return ParseResult::error;
    }
    return ParseResult::run;
}
