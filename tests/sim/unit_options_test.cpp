#include <gtest/gtest.h>

#include <vector>

#include "sim/unit_options.h"

namespace {

ParseResult parse(std::vector<const char*> args, UnitOptions& options, std::string& error) {
    args.insert(args.begin(), "zevlon7-unit");
    return parseUnitOptions(int(args.size()), args.data(), options, error);
}

}  // namespace

TEST(UnitOptions, EveryOptionIsTaken) {
    UnitOptions o;
    std::string error;
    ASSERT_EQ(parse({"--link", "/tmp/com1", "--state", "s.txt", "--no-pacing", "--silent", "middle", "--wrong", "final",
                     "--wrong-byte", "fe", "--late", "4500", "--stop-after", "300", "--hangup-after", "12"},
                    o, error),
              ParseResult::run)
        << error;
    EXPECT_EQ(o.linkPath, "/tmp/com1");
    EXPECT_EQ(o.statePath, "s.txt");
    EXPECT_FALSE(o.paced);
    EXPECT_EQ(o.silentAt, AckPoint::middle);
    EXPECT_EQ(o.wrongAt, AckPoint::final);
    EXPECT_EQ(o.wrongByte, 0xFE);
    EXPECT_EQ(o.lateMs, 4500);
    EXPECT_EQ(o.stopAfter, 300);
    EXPECT_EQ(o.hangupAfter, 12);
}

TEST(UnitOptions, DefaultsBehaveLikeAGoodUnit) {
    UnitOptions o;
    std::string error;
    ASSERT_EQ(parse({}, o, error), ParseResult::run);
    EXPECT_TRUE(o.paced);
    EXPECT_EQ(o.silentAt, AckPoint::none);
    EXPECT_EQ(o.wrongAt, AckPoint::none);
    EXPECT_EQ(o.stopAfter, -1);
    EXPECT_EQ(o.hangupAfter, -1);
    EXPECT_EQ(parse({"--no-pacing", "--help"}, o, error), ParseResult::help);
}

TEST(UnitOptions, BadValuesAreRefused) {
    const std::vector<std::vector<const char*>> bad = {
        {"--silent", "last"},   {"--wrong"},      {"--wrong-byte", "100"},
        {"--wrong-byte", "zz"}, {"--late", "-1"}, {"--late", "5s"},
        {"--stop-after", ""},   {"--state", ""},  {"--link", ""},
        {"--pacing"},           {"extra"}};
    for (const auto& args : bad) {
        UnitOptions o;
        std::string error;
        EXPECT_EQ(parse(args, o, error), ParseResult::error) << args[0];
        EXPECT_FALSE(error.empty());
    }
}
