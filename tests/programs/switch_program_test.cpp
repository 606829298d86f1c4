/*
 * Tests the fields of one switch program, each a text beside a number, and the functions that go
 * between the two: defaults, parse, formats, pulse rule and display names. Most tests set one side
 * by hand, call a single function and compare the result through texts() and numbers(), which list
 * the ten fields in one fixed order. Tables of cases run through one loop that puts the failing
 * input into the message.
 */
#include "programs/switch_program.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/programs/program_fields.h"

namespace {

// Characters of a UTF-8 text (every continuation byte belongs to the character before it).
size_t characterCount(std::string_view s) {
    size_t n = 0;
    // A continuation byte has 10 as its top two bits. For é, the bytes C3 A9, C3 & C0 is C0 and
    // counts, A9 & C0 is 80 and does not, so it adds one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The numbers in the order numbers() gives them, so a case and the expected vector read alike.
struct Values {
    int onHour, onMinute, offHour, offMinute, onDay, offDay, relays, repeatType, repeatCount, pulseSeconds;
};

// Sets numbers only; a test that looks at the texts must format or set them itself.
SwitchProgram withNumbers(const Values& v) {
    SwitchProgram p;
    p.onHour.number = int16_t(v.onHour);
    p.onMinute.number = int16_t(v.onMinute);
    p.offHour.number = int16_t(v.offHour);
    p.offMinute.number = int16_t(v.offMinute);
    p.onDay.number = int16_t(v.onDay);
    p.offDay.number = int16_t(v.offDay);
    p.relays.number = int16_t(v.relays);
    p.repeatType.number = int16_t(v.repeatType);
    p.repeatCount.number = int16_t(v.repeatCount);
    p.pulseSeconds.number = int16_t(v.pulseSeconds);
    return p;
}

TEST(SwitchProgramDefaults, EveryProgramHasTheDefaultTextsNumbersAndMark) {
    ProgramTable table;
    // One entry is spoilt first, so that the test shows setDefaults overwriting old values and not
    // just leaving a new table as it was.
    table[17].relays.setText("5");
    table[17].pulseMark = 'i';
    setDefaults(table);
    for (const SwitchProgram& p : table) {
        EXPECT_EQ(texts(p), (std::vector<std::string>{"12", "00", "12", "00", "0", "0", "0", "0", "0", "01"}));
        EXPECT_EQ(numbers(p), (std::vector<int>{12, 0, 12, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(p.pulseMark, 'n');
        EXPECT_FALSE(isUsed(p));
    }
}

TEST(DecimalParse, ReadsLikeTheRuntimeParseIn16Bits) {
    // Leading white space and one sign are taken, then digits up to the first other character;
    // with no digit the value is 0, so "- 1" gives 0. A larger number keeps its low 16 bits: 40000
    // - 65536 = -25536, and 65537 gives 1.
    struct Case {
        std::string_view text;
        int16_t value;
    } cases[] = {
        {"05", 5},          {"7", 7},           {"", 0},      {"x", 0},     {"3a", 3},         {"08", 8},  {" 12", 12},
        {"\t\n\v\f\r9", 9}, {"+4", 4},          {"-1", -1},   {"- 1", 0},   {"+-1", 0},        {"--1", 0}, {"1 2", 1},
        {"32767", 32767},   {"-32768", -32768}, {"65536", 0}, {"65537", 1}, {"40000", -25536}, {"*", 0},   {"**", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(decimalParse(c.text), c.value) << '"' << c.text << '"';
}

TEST(DecimalParse, StopsAtTheEndOfTheViewNotAtATerminator) {
    // No zero ends this array: a parse that ignored the view's length would take the 7 as well and
    // read on past the array.
    const char text[] = {'4', '2', '7'};
    EXPECT_EQ(decimalParse(std::string_view(text, 2)), 42);
}

TEST(ValueFieldText, IsCutToItsWidthAndAlwaysTerminated) {
    TimeField time;
    time.setText("123");
    EXPECT_EQ(time.view(), "12");
    EXPECT_EQ(time.text[2], '\0');
    // A shorter text after a longer one: without a new terminator the old 2 would still show, as
    // "72".
    time.setText("7");
    EXPECT_EQ(time.view(), "7");
    EXPECT_EQ(time.text[1], '\0');
    SelectorField selector;
    selector.setText("45");
    EXPECT_EQ(selector.view(), "4");
    EXPECT_EQ(selector.text[1], '\0');
}

TEST(FormatRules, TwoDigitAndDecimalWithinTheFieldWidths) {
    // Two digits hold 0 to 99 and one digit 0 to 9; a value outside gives a star for each place,
    // so 10 is "10" in one and "*" in the other.
    struct Case {
        int16_t value;
        std::string_view twoDigit, decimal;
    } cases[] = {
        {0, "00", "0"},  {5, "05", "5"},   {9, "09", "9"},   {10, "10", "*"}, {23, "23", "*"},
        {99, "99", "*"}, {100, "**", "*"}, {255, "**", "*"}, {-1, "**", "*"}, {-32768, "**", "*"},
    };
    for (const Case& c : cases) {
        TimeField t;
        formatTwoDigit(t, c.value);
        EXPECT_EQ(t.view(), c.twoDigit) << c.value;
        // The number is kept even where the text is only stars, so the value is not lost.
        EXPECT_EQ(t.number, c.value);
        SelectorField s;
        formatDecimal(s, c.value);
        EXPECT_EQ(s.view(), c.decimal) << c.value;
        EXPECT_EQ(s.number, c.value);
    }
}

TEST(FormatTexts, FormatsEveryFieldByItsRuleAndLeavesTheMark) {
    SwitchProgram p = withNumbers({7, 5, 19, 0, 7, 7, 5, 1, 2, 30});
    p.pulseMark = 'i';
    formatTexts(p);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"07", "05", "19", "00", "7", "7", "5", "1", "2", "30"}));
    EXPECT_EQ(p.pulseMark, 'i');

    // Values too large for their fields, with 99 and 8 as ones that still fit; the numbers must
    // come through unchanged.
    SwitchProgram bytes = withNumbers({200, 100, 255, 99, 10, 255, 8, 4, 7, 128});
    formatTexts(bytes);
    EXPECT_EQ(texts(bytes), (std::vector<std::string>{"**", "**", "**", "99", "*", "*", "8", "4", "7", "**"}));
    EXPECT_EQ(numbers(bytes), (std::vector<int>{200, 100, 255, 99, 10, 255, 8, 4, 7, 128}));
}

TEST(ParseTexts, SetsEveryNumberFromItsTextAndLeavesTheMark) {
    SwitchProgram p;
    // In the order forEachValueField visits: four time fields, five one-digit selectors, then the
    // seconds. The two-character texts therefore stand fourth and last, where they are not cut.
    const char* in[] = {"5", "", "x", "3a", "7", "-", "+", "x", "6", " 8"};
    int i = 0;
    forEachValueField(p, [&](auto& f) {
        f.setText(in[i++]);
        // A number no text here gives, so an expected 0 can only come from the parse writing it.
        f.number = 99;
    });
    p.pulseMark = 'q';
    parseTexts(p);
    EXPECT_EQ(numbers(p), (std::vector<int>{5, 0, 0, 3, 7, 0, 0, 0, 6, 8}));
    EXPECT_EQ(p.pulseMark, 'q');
}

TEST(PulseRule, ComparesNumbersOfTimesDaysAndNeedsARelay) {
    // The mark is 'i' when hour, minute and day are the same for on and off and the relay number
    // is not 0: 8:30 to 8:30 on day 2 with relay 1. Off on day 3, or no relay, gives 'n'.
    struct Case {
        Values v;
        char mark;
    } cases[] = {
        {{8, 30, 8, 30, 2, 2, 1, 0, 0, 1}, 'i'},       {{8, 30, 8, 30, 2, 2, 0, 0, 0, 1}, 'n'},
        {{8, 30, 8, 30, 2, 3, 1, 0, 0, 1}, 'n'},       {{8, 30, 8, 30, 7, 7, 6, 0, 0, 1}, 'i'},
        {{8, 30, 8, 31, 2, 2, 1, 0, 0, 1}, 'n'},       {{8, 30, 9, 30, 2, 2, 1, 0, 0, 1}, 'n'},
        {{200, 30, 200, 30, 2, 2, 255, 3, 6, 0}, 'i'},
    };
    for (const Case& c : cases) {
        SwitchProgram p = withNumbers(c.v);
        p.onHour.setText("xx");  // the texts do not take part
        // Starts from the opposite mark, so the rule has to write both 'i' and 'n', not merely
        // leave one standing.
        p.pulseMark = c.mark == 'i' ? 'n' : 'i';
        applyPulseRule(p);
        EXPECT_EQ(p.pulseMark, c.mark) << c.v.onHour << ':' << c.v.onMinute << " day " << c.v.onDay << '/' << c.v.offDay
                                       << " relays " << c.v.relays;
    }
}

TEST(IsUsed, ReadsTheRelayNumberNotItsText) {
    SwitchProgram p;
    p.relays.setText("3");
    // Text and number disagree, first one way and then the other, so the result shows which was
    // read.
    p.relays.number = 0;
    EXPECT_FALSE(isUsed(p));
    p.relays.setText("0");
    p.relays.number = 4;
    EXPECT_TRUE(isUsed(p));
}

TEST(DisplayNames, TextsAndWidthsInCharacters) {
    const std::vector<std::string_view> days(dayNames.begin(), dayNames.end());
    EXPECT_EQ(days, (std::vector<std::string_view>{" Hétfö    ", " Kedd     ", " Szerda   ", " Csütörtök", " Péntek   ",
                                                   " Szombat  ", " Vasárnap ", " Mindig   "}));
    const std::vector<std::string_view> relays(relayNames.begin(), relayNames.end());
    EXPECT_EQ(relays, (std::vector<std::string_view>{" -------", " Relé1  ", " Relé 2 ", " Relé12 ", " Relé  3",
                                                     " Relé1 3", " Relé 23", " Relé123"}));
    const std::vector<std::string_view> types(repeatTypeNames.begin(), repeatTypeNames.end());
    EXPECT_EQ(types, (std::vector<std::string_view>{" Nincs      ", " Napi", " Heti", " Mindig     "}));
    const std::vector<std::string_view> counts(repeatCountNames.begin(), repeatCountNames.end());
    EXPECT_EQ(counts,
              (std::vector<std::string_view>{"1-szer", "2-szer", "3-szor", "4-szer", "5-ször", "6-szor", "7-szer"}));

    // Counted in characters because accented letters take two bytes: the first day name is 10
    // characters but 12 bytes.
    for (std::string_view s : dayNames) EXPECT_EQ(characterCount(s), 10u) << s;
    for (std::string_view s : relayNames) EXPECT_EQ(characterCount(s), 8u) << s;
    // The two middle names carry no padding. One width is needed for each name, as the loop runs
    // to the size of repeatTypeNames.
    const size_t typeWidths[] = {12, 5, 5, 12};
    for (size_t i = 0; i < repeatTypeNames.size(); ++i) EXPECT_EQ(characterCount(repeatTypeNames[i]), typeWidths[i]);
    for (std::string_view s : repeatCountNames) EXPECT_EQ(characterCount(s), 6u) << s;
}

TEST(DisplayNames, RelayNamesShowEachSetBitInItsColumn) {
    // Starts at 1 because the name for no relay is dashes. Bit 0 is relay 1: mask 5 sets bits 0
    // and 2, giving '1', a space and '3', so " Relé1 3".
    for (size_t mask = 1; mask < relayNames.size(); ++mask) {
        std::string expected = " Relé";
        for (int relay = 0; relay < 3; ++relay) expected += (mask >> relay & 1) ? char('1' + relay) : ' ';
        EXPECT_EQ(relayNames[mask], expected) << mask;
    }
}

}  // namespace
