#include "sim/unit_options.h"

#include <charconv>
#include <string_view>

namespace {

bool parseNumber(std::string_view text, int base, int& value) {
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

}  // namespace

const char* unitHelpText() {
    return "Usage: zevlon7-unit [options]\n"
           "Simulated switch unit on a pseudo-terminal. Prints the device path on the first line,\n"
           "then one line per exchange with the bytes in hex (rx: from the program, tx: to it).\n"
           "\n"
           "  --link PATH          also make PATH a symlink to the device (removed at exit)\n"
           "  --state FILE         programs and clock kept here (default zevlon7-unit.state)\n"
           "  --no-pacing          answer at once instead of at 2400 baud\n"
           "  --silent AT          send no acknowledge at AT (first, middle or final)\n"
           "  --wrong AT           send a wrong byte instead of the acknowledge at AT\n"
           "  --wrong-byte HH      the wrong byte, in hex (default 38)\n"
           "  --late MS            start every reply MS milliseconds late\n"
           "  --stop-after N       a read sends only N of its 500 data bytes\n"
           "  --hangup-after N     hang up after N data bytes of an exchange, then exit\n"
           "  --help               this text\n"
           "SIGTERM or SIGINT stops it.\n";
}

ParseResult parseUnitOptions(int argc, const char* const* argv, UnitOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") return ParseResult::help;
        if (arg == "--no-pacing") {
            options.paced = false;
            continue;
        }
        bool takesValue = arg == "--link" || arg == "--state" || arg == "--silent" || arg == "--wrong" ||
                          arg == "--wrong-byte" || arg == "--late" || arg == "--stop-after" || arg == "--hangup-after";
        if (!takesValue) {
            error = "unknown option " + std::string(arg);
            return ParseResult::error;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return ParseResult::error;
        }
        std::string_view value = argv[++i];
        int number = 0;
        bool ok = true;
        if (arg == "--link") options.linkPath = value;
        else if (arg == "--state") options.statePath = value;
        else if (arg == "--silent") ok = parsePoint(value, options.silentAt);
        else if (arg == "--wrong") ok = parsePoint(value, options.wrongAt);
        else if (arg == "--wrong-byte") {
            ok = parseNumber(value, 16, number) && number <= 0xFF;
            options.wrongByte = uint8_t(number);
        } else {
            ok = parseNumber(value, 10, number);
            (arg == "--late"         ? options.lateMs
             : arg == "--stop-after" ? options.stopAfter
                                     : options.hangupAfter) = number;
        }
        if (!ok || (options.linkPath.empty() && arg == "--link") || (options.statePath.empty() && arg == "--state")) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            return ParseResult::error;
        }
    }
    return ParseResult::run;
}
