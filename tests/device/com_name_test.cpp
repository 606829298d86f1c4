/*
 * Checks that port names, their digits and zero-based indexes convert into one another, and that
 * other text or characters give -1.
 */
#include "device/com_name.h"

#include <gtest/gtest.h>

TEST(ComName, NamesAndIndexesGoBothWays) {
    for (int index = 0; index < comPortCount; ++index) {
        const std::string name = comName(index);
        EXPECT_EQ(comIndexOfName(name), index) << name;
        EXPECT_EQ(comIndexOfDigit(comDigit(index)), index) << name;
        // Index 0 is COM1 with the digit '1', so the name must end in its own digit.
        EXPECT_EQ(name.back(), comDigit(index)) << name;
    }
    // A listing of the machine's ports goes on past COM4.
    EXPECT_EQ(comName(6), "COM7");
}

TEST(ComName, OnlyCom1ToCom4InAnyCaseAreNames) {
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"COM1", 0}, {"com4", 3},   {"Com2", 1},  {"cOm3", 2}, {"COM0", -1}, {"COM5", -1},
        {"COM", -1}, {"COM12", -1}, {"CON1", -1}, {"", -1},    {"COM:", -1}, {"/dev/ttyS0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(comIndexOfName(c.text), c.index) << c.text;
    for (int digit : {'0', '5', ' ', '\0', 'a'}) EXPECT_EQ(comIndexOfDigit(digit), -1) << digit;
}
