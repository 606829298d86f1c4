/*
 * Checks how THelpTopic lays its paragraphs out at a width and where its cross references land in
 * the result. The helpers build a topic from literal paragraphs, set a width and collect the
 * lines; other tests take topics from the fixtures through THelpFile. A width has to be set before
 * lines and spots are asked for, and each new width lays the text out again. References are stored
 * as byte offsets counted from one, while their spots are given in screen cells counted from zero.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shared_files.h"
#include "tests/support/test_files.h"
#include "ui/help_file.h"
#include "ui/help_topic.h"

namespace {

// Leaves the topic at the given width, so calls made on it afterwards answer for that layout.
std::vector<std::string> lines(THelpTopic& topic, int width) {
    topic.setWidth(width);
    std::vector<std::string> out;
    for (int i = 0; i < topic.numLines(); ++i) out.push_back(topic.getLine(i));
    return out;
}

// Ends every line with a line break, the last one included, to match the stored text files.
std::string text(THelpTopic& topic, int width) {
    std::string out;
    for (const std::string& line : lines(topic, width)) out += line + "\n";
    return out;
}

THelpTopic topicOf(std::vector<HelpParagraph> paragraphs, std::vector<HelpCrossRef> refs = {}) {
    return THelpTopic(std::move(paragraphs), std::move(refs));
}

}  // namespace

TEST(HelpTopic, ContextZeroOfEachFixtureReadsAsInTheHelpWindow) {
    SKIP_WITHOUT_SHARED_FILES();
    // Both encodings of the minimal file are held against the same expected text.
    const std::pair<const char*, const char*> cases[] = {
        {"minimal.utf8.hlp", "minimal.utf8.context0.txt"},
        {"minimal.cp437.hlp", "minimal.utf8.context0.txt"},
        {"rich.utf8.hlp", "rich.utf8.context0.txt"},
        {"demo16.hlp", "demo16.context0.txt"},
    };
    for (const auto& [file, expected] : cases) {
        THelpFile help(
            std::make_unique<std::ifstream>(sharedFile(std::string("fixtures/help/") + file), std::ios::binary));
        std::unique_ptr<THelpTopic> topic = help.readTopic(0);
        ASSERT_TRUE(topic) << file;
        EXPECT_EQ(text(*topic, 46), readFile(sharedFile(std::string("fixtures/help/") + expected))) << file;
    }
}

TEST(HelpTopic, WrapsAtBlanksCutsLongWordsAndKeepsVerbatimLines) {
    struct Case {
        const char* name;
        // The second member is the wrap flag; with false, only the line breaks in the text end a
        // line.
        HelpParagraph paragraph;
        int width;
        std::vector<std::string> expected;
    };
    // For "aaa bbb ccc " at 9, the ninth column falls on the first c, so the line goes back to the
    // blank before it and ends as "aaa bbb". A break uses up one blank only, so a second one opens
    // the next line. The byte 0xFF is no place to break but comes out as a plain blank. Widths are
    // in cells: three wide characters need six, so at 5 the third moves down.
    const Case cases[] = {
        {"back up to the last blank", {"aaa bbb ccc ", true}, 9, {"aaa bbb", "ccc"}},
        {"a blank right after the width", {"aaa bbbbb ccc ", true}, 9, {"aaa bbbbb", "ccc"}},
        {"exactly the width with its blank", {"aaaa bbbb ", true}, 9, {"aaaa bbbb"}},
        {"a word wider than the width", {"abcdefghijkl xy ", true}, 5, {"abcde", "fghij", "kl xy"}},
        {"double blanks at a break", {"aaaaa  bbbb ", true}, 5, {"aaaaa", " bbbb"}},
        {"leading line breaks", {"\n\nab cd ", true}, 3, {"", "", "ab", "cd"}},
        {"verbatim lines are never wrapped",
         {" long verbatim line\n short\n", false},
         5,
         {" long verbatim line", " short"}},
        {"non-breaking blanks hold a reference together",
         {"ab c\xFF"
          "d ef ",
          true},
         5,
         {"ab", "c d", "ef"}},
        {"accented letters count as one column",
         {"\xC3\xA1\xC3\xA9\xC3\xAD \xC3\xB3 ", true},
         5,
         {"\xC3\xA1\xC3\xA9\xC3\xAD \xC3\xB3"}},
        {"code page 437 bytes",
         {"\xA0\xA1\xA2 \xA3\xFF\x81 ", true},
         5,
         {"\xC3\xA1\xC3\xAD\xC3\xB3", "\xC3\xBA \xC3\xBC"}},
        {"double-width characters take two cells", {"日本 ab ", true}, 5, {"日本", "ab"}},
        {"a wide word is cut at a cell boundary", {"日本語 ", true}, 5, {"日本", "語"}},
        {"combining marks take no cell", {"e\u0301e\u0301e\u0301 ab ", true}, 3, {"e\u0301e\u0301e\u0301", "ab"}},
    };
    for (const Case& c : cases) {
        THelpTopic topic = topicOf({c.paragraph});
        EXPECT_EQ(lines(topic, c.width), c.expected) << c.name;
    }
}

TEST(HelpTopic, ParagraphsFollowEachOtherAndRewrapOnNewWidth) {
    THelpTopic topic = topicOf({{" Title\n", false}, {"\none two three four ", true}});
    EXPECT_EQ(lines(topic, 9), (std::vector<std::string>{" Title", "", "one two", "three", "four"}));
    EXPECT_EQ(lines(topic, 30), (std::vector<std::string>{" Title", "", "one two three four"}));
    // The width is still 30 here, and "one two three four" is the widest line with 18 cells.
    EXPECT_EQ(topic.maxLineLength(), 18);
    EXPECT_EQ(topic.getLine(-1), "");
    // At width 30 the lines are 0 to 2, so 3 is the first index past the end; at width 9 it would
    // be "three".
    EXPECT_EQ(topic.getLine(3), "");
}

TEST(HelpTopic, CrossReferencesLandOnTheirLinesInCharacters) {
    SKIP_WITHOUT_SHARED_FILES();
    THelpFile help(std::make_unique<std::ifstream>(sharedFile("fixtures/help/rich.utf8.hlp"), std::ios::binary));
    std::unique_ptr<THelpTopic> topic = help.readTopic(0);
    ASSERT_TRUE(topic);
    ASSERT_EQ(topic->numRefs(), 2);
    topic->setWidth(46);
    // "Válasszon témát: Beállítások vagy Névjegy. A" on line 3.
    EXPECT_EQ(topic->crossRef(0).target, 1);
    EXPECT_EQ(topic->refSpot(0)->line, 3);
    // Three accented letters of two bytes each come before the reference, so a column counted in
    // bytes would be 20 instead of 17.
    EXPECT_EQ(topic->refSpot(0)->column, 17);
    EXPECT_EQ(topic->refSpot(0)->length, 11);
    EXPECT_EQ(topic->crossRef(1).target, 2);
    EXPECT_EQ(topic->refSpot(1)->line, 3);
    EXPECT_EQ(topic->refSpot(1)->column, 34);
    EXPECT_EQ(topic->refSpot(1)->length, 7);
    // Narrower, the second moves to the next line.
    topic->setWidth(30);
    EXPECT_EQ(topic->refSpot(1)->line, 4);
    EXPECT_EQ(topic->refSpot(1)->column, 5);

    // A reference with blanks stays whole on one line, drawn with plain blanks.
    std::unique_ptr<THelpTopic> about = help.readTopic(2);
    ASSERT_TRUE(about);
    about->setWidth(46);
    const auto spot = about->refSpot(1);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->length, 20);
    const std::string line = about->getLine(spot->line);
    EXPECT_NE(line.find("Vissza a tartalomhoz"), std::string::npos);
}

TEST(HelpTopic, CrossReferencesAndTheWidestLineAreMeasuredInCells) {
    // "日本 " is seven bytes and five cells; the reference is "link".
    THelpTopic topic = topicOf({{"日本 link ", true}}, {{1, 8, 4}});
    topic.setWidth(46);
    ASSERT_TRUE(topic.refSpot(0));
    // Offset 8 is the byte after the seven of the wide characters and the blank, which fill cells
    // 0 to 4.
    EXPECT_EQ(topic.refSpot(0)->column, 5);
    EXPECT_EQ(topic.refSpot(0)->length, 4);
    // Five cells and the four of "link"; the blank at the end of the paragraph is not counted.
    EXPECT_EQ(topic.maxLineLength(), 9);
}

TEST(HelpTopic, ReferencesOutsideTheTextHaveNoSpot) {
    THelpTopic topic = topicOf({{"\nabc def ", true}}, {{1, 1, 1}, {1, 0, 3}, {1, 99, 2}, {1, -5, 2}, {1, 6, 9}});
    topic.setWidth(46);
    EXPECT_FALSE(topic.refSpot(0));  // on the leading line break
    // Offset 0 lies before the first byte, since offsets start at 1; 99 is past the end and -5 is
    // negative.
    EXPECT_FALSE(topic.refSpot(1));
    EXPECT_FALSE(topic.refSpot(2));
    EXPECT_FALSE(topic.refSpot(3));
    ASSERT_TRUE(topic.refSpot(4));  // clipped to its line
    EXPECT_EQ(topic.refSpot(4)->column, 4);
    // Nine bytes are asked for from byte 6, but only "def" and its closing blank remain, so the
    // length is 4.
    EXPECT_EQ(topic.refSpot(4)->length, 4);
}

TEST(HelpTopic, MissingTopicText) {
    std::unique_ptr<THelpTopic> topic = THelpTopic::missing();
    EXPECT_EQ(lines(*topic, 46), (std::vector<std::string>{"", " No help available in this context."}));
    EXPECT_EQ(topic->numRefs(), 0);
    // A zero or negative width still lays out and ends.
    EXPECT_EQ(lines(*topic, 0).size(), 2u);
}
