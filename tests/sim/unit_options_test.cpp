/*
 * Feeds argument lists to parseUnitOptions and checks the three things it gives back: the
 * ParseResult, the filled UnitOptions and the error text. The parse helper puts a program name in
 * front, so the tests write just the arguments a user would type. One test runs several spellings
 * of the same settings, one covers the defaults and the early stops for help and version, and one
 * pairs each refused command line with its exact message. Where the options' values are compared
 * after a successful parse, they start from a fresh UnitOptions, so no value can come from an
 * earlier parse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/unit_options.h"

namespace {

ParseResult parse(std::vector<const char*> args, UnitOptions& options, std::string& error) {
    // Parsing starts after the first entry, as with main's argv, so without this name the first
    // real argument would be skipped. The list is taken by value, which leaves the caller's table
    // unchanged.
    args.insert(args.begin(), "zevlon7-unit");
    return parseUnitOptions(int(args.size()), args.data(), options, error);
}

}  // namespace

TEST(UnitOptions, EveryOptionIsTakenWithItsValueApartOrAfterAnEqualsSign) {
    // All three lists must give the same options. The abbreviations are cut close to where they
    // would stop being unique: --sta and --sto still tell --state from --stop-after, while --st is
    // refused as ambiguous further down.
    const std::vector<std::vector<const char*>> spellings = {
        {"--link", "/tmp/com1", "--state", "s.txt", "--log", "u.log", "--no-pacing", "--silent", "middle", "--wrong",
         "final", "--wrong-byte", "fe", "--late", "4500", "--stop-after", "300", "--hangup-after", "12"},
        {"--link=/tmp/com1", "--state=s.txt", "--log=u.log", "--no-pacing", "--silent=middle", "--wrong=final",
         "--wrong-byte=fe", "--late=4500", "--stop-after=300", "--hangup-after=12"},
        // Unambiguous abbreviations, as every getopt_long program takes them.
        {"--li", "/tmp/com1", "--sta=s.txt", "--lo", "u.log", "--no", "--si", "middle", "--wrong", "final", "--wrong-b",
         "fe", "--la", "4500", "--sto", "300", "--ha", "12"},
    };
    for (const auto& args : spellings) {
        UnitOptions o;
        std::string error;
        ASSERT_EQ(parse(args, o, error), ParseResult::run) << error;
        EXPECT_EQ(o.linkPath, "/tmp/com1");
        EXPECT_EQ(o.statePath, "s.txt");
        EXPECT_EQ(o.logPath, "u.log");
        EXPECT_FALSE(o.paced);
        EXPECT_EQ(o.silentAt, AckPoint::middle);
        EXPECT_EQ(o.wrongAt, AckPoint::final);
        // The value is read as hexadecimal without a prefix: "fe" is 0xFE, or 254.
        EXPECT_EQ(o.wrongByte, 0xFE);
        EXPECT_EQ(o.lateMs, 4500);
        EXPECT_EQ(o.stopAfter, 300);
        EXPECT_EQ(o.hangupAfter, 12);
    }
}

TEST(UnitOptions, DefaultsBehaveLikeAGoodUnitAndHelpOrVersionStopsTheParse) {
    UnitOptions o;
    std::string error;
    ASSERT_EQ(parse({}, o, error), ParseResult::run);
    EXPECT_TRUE(o.paced);
    EXPECT_EQ(o.statePath, "zevlon7-unit.state");
    EXPECT_EQ(o.logPath, "");
    EXPECT_EQ(o.silentAt, AckPoint::none);
    EXPECT_EQ(o.wrongAt, AckPoint::none);
    // -1 stands for a limit that was not given.
    EXPECT_EQ(o.stopAfter, -1);
    EXPECT_EQ(o.hangupAfter, -1);
    EXPECT_EQ(parse({"--no-pacing", "--help"}, o, error), ParseResult::help);
    EXPECT_EQ(parse({"-h"}, o, error), ParseResult::help);
    // The parse ends at --version, so the unknown option after it is never reported. Likewise
    // --help above wins although an option came before it.
    EXPECT_EQ(parse({"--version", "--bogus"}, o, error), ParseResult::version);
    EXPECT_EQ(parse({"-V"}, o, error), ParseResult::version);
    EXPECT_EQ(std::string(unitVersionText()), "zevlon7-unit " ZEVLON7_VERSION "\n");
}

TEST(UnitOptions, EachRefusalNamesTheArgumentAndWhatIsWrongWithIt) {
    // Some rows sit just past a limit: "100" is hexadecimal 256, one more than a byte holds, and
    // 99999999999 does not fit a 32-bit int. "--l" could be --link, --log or --late. "--wrong" is
    // also the start of --wrong-byte, but an exact match wins, so it lacks a value instead of
    // being ambiguous. After "--" everything is an operand, and operands are refused.
    const std::vector<std::pair<std::vector<const char*>, std::string>> bad = {
        {{"--silent", "last"}, "bad value for --silent: 'last'"},
        {{"--silent=last"}, "bad value for --silent: 'last'"},
        {{"--wrong"}, "--wrong needs a value"},
        {{"--no-pacing", "--link"}, "--link needs a value"},
        {{"--wrong-byte", "100"}, "bad value for --wrong-byte: '100'"},
        {{"--wrong-byte", "zz"}, "bad value for --wrong-byte: 'zz'"},
        {{"--late", "-1"}, "bad value for --late: '-1'"},
        {{"--late", "5s"}, "bad value for --late: '5s'"},
        {{"--late", "99999999999"}, "bad value for --late: '99999999999'"},
        {{"--stop-after", ""}, "bad value for --stop-after: ''"},
        {{"--state", ""}, "bad value for --state: ''"},
        {{"--link="}, "bad value for --link: ''"},
        {{"--log", ""}, "bad value for --log: ''"},
        {{"--l", "x"}, "ambiguous option --l"},
        {{"--no-pacing=yes"}, "--no-pacing takes no value"},
        {{"--pacing"}, "unknown option --pacing"},
        {{"--pacing=1"}, "unknown option --pacing"},
        {{"--st", "x"}, "ambiguous option --st"},
        {{"-x"}, "unknown option -x"},
        {{"extra"}, "unexpected argument extra"},
        {{"--no-pacing", "--", "extra"}, "unexpected argument extra"},
    };
    for (const auto& [args, message] : bad) {
        UnitOptions o;
        std::string error;
        EXPECT_EQ(parse(args, o, error), ParseResult::error) << args[0];
        EXPECT_EQ(error, message) << args[0];
    }
}
