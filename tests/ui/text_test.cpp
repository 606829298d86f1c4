// The UTF-8 codec, screen cells of characters, and how the screen buffer holds wide characters and marks.
#include <gtest/gtest.h>

#include "ui/render.h"
#include "ui/screen_buffer.h"
#include "ui/text.h"

TEST(Utf8, OnlyWellFormedSequencesDecode) {
    struct Case {
        const char* name;
        std::string bytes;
        char32_t code;
        int length;  // 0: not well-formed
    };
    const Case cases[] = {
        {"ASCII", "a", U'a', 1},
        {"two bytes", "\xC5\x91", U'ő', 2},
        {"three bytes", "\xE6\x97\xA5", U'日', 3},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"only the first character", "\xC3\xA9x", U'é', 2},
        {"a Latin-2 byte alone", "\xF5", 0, 0},
        {"a continuation byte alone", "\x80", 0, 0},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong three-byte form", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut short", "\xE6\x97", 0, 0},
        {"lead then ASCII", "\xC3x", 0, 0},
    };
    for (const Case& c : cases) {
        Utf8Char got = decodeUtf8(c.bytes);
        EXPECT_EQ(got.length, c.length) << c.name;
        EXPECT_EQ(got.length ? got.code : 0, c.code) << c.name;
        EXPECT_EQ(isUtf8(c.bytes), c.length != 0) << c.name;
    }
}

TEST(Utf8, ANameWithStrayBytesSurvivesTheRoundTripAndShowsThem) {
    // "ő" from a Latin-2 system, then a valid "é": each stray byte is one character of its own.
    std::string name = "id\xF5z\xEDt\xC3\xA9.dat";
    std::u32string text = fromUtf8(name);
    EXPECT_EQ(text.size(), 11u);
    EXPECT_TRUE(isEscapedByte(text[2]));
    EXPECT_EQ(text[6], U'é');
    EXPECT_EQ(toUtf8(text), name);
    TScreenBuffer b(12, 1);
    TDrawSurface(b, {0, 0}, TRect(0, 0, 12, 1)).text(0, 0, text, 0x07);
    EXPECT_EQ(b.row(0), "id\uFFFDz\uFFFDt\u00E9.dat ");
}

TEST(Cells, WidthsOfCharacters) {
    struct Case {
        std::u32string_view text;
        int cells;
    };
    const Case cases[] = {
        {U"abc", 3},     {U"óüőű", 4},           {U"═▓↕", 3},        {U"日本.dat", 8}, {U"한국", 4}, {U"ＡＢ", 4},
        {U"e\u0301", 1}, {U"a\u0308\u0301b", 2}, {U"\U0001F600", 2}, {U"\u200B", 0},   {U"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(textWidth(c.text), c.cells) << toUtf8(c.text);
}

TEST(Cells, TextIsCutAtACellBoundary) {
    struct Case {
        std::u32string_view text;
        int cells;
        size_t keeps;
    };
    const Case cases[] = {
        {U"abcdef", 4, 4},   {U"日本.dat", 3, 1},   // the second wide character would take the third and a fourth cell
        {U"日本.dat", 4, 2}, {U"ae\u0301b", 2, 3},  // the mark goes with its character
        {U"ab", 0, 0},       {U"ab", 5, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(fittingLength(c.text, c.cells), c.keeps) << toUtf8(c.text) << c.cells;
}

TEST(Cells, TheBufferKeepsWideCharactersWholeAndMarksOverTheirCharacter) {
    TScreenBuffer b(10, 1);
    TDrawSurface all(b, {0, 0}, TRect(0, 0, 10, 1));
    EXPECT_EQ(all.text(0, 0, U"a日e\u0301b", 0x1F), 5);
    EXPECT_EQ(b.at(1, 0).ch, U'日');
    EXPECT_TRUE(b.at(2, 0).isTail());
    EXPECT_EQ(b.at(2, 0).attr, 0x1F);
    EXPECT_EQ(b.at(3, 0).glyph(), U"e\u0301");
    EXPECT_EQ(b.row(0), "a日e\u0301b     ");

    // Writing over either half leaves no half of the character behind.
    all.put(2, 0, U'x', 0x07);
    EXPECT_EQ(b.row(0, 0, 4), "a xe\u0301");
    all.text(5, 0, U"日", 0x07);
    all.put(5, 0, U'y', 0x07);
    EXPECT_EQ(b.row(0, 5, 7), "y ");

    // A wide character whose other half would lie outside the view is a blank, on either side.
    TScreenBuffer c(10, 1);
    TDrawSurface view(c, {4, 0}, TRect(4, 0, 8, 1));
    view.fill(0, 0, 4, 1, U'x', 0x30);
    view.text(3, 0, U"本", 0x30);
    view.text(-1, 0, U"本", 0x30);
    EXPECT_EQ(c.row(0), "     xx   ");
}

TEST(Cells, AFillLeavesNoHalfOfADoubleWidthCharacterBehindAsCellByCellDoes) {
    // Double-width characters across either end of the fill, inside it, and a view that cuts it.
    struct Case {
        int x, w;
        TRect clip;
    };
    const Case cases[] = {{3, 4, {0, 0, 12, 2}}, {2, 5, {0, 0, 12, 2}}, {0, 12, {0, 0, 12, 2}},
                          {4, 1, {0, 0, 12, 2}}, {1, 8, {3, 0, 8, 1}},  {6, 0, {0, 0, 12, 2}}};
    for (const Case& c : cases) {
        TScreenBuffer fast(12, 2), slow(12, 2);
        for (TScreenBuffer* b : {&fast, &slow})
            TDrawSurface(*b, {0, 0}, TRect(0, 0, 12, 2)).text(0, 0, U"a日本語bc日e\u0301", 0x07);
        TDrawSurface(fast, {0, 0}, c.clip).fill(c.x, 0, c.w, 2, U'░', 0x71);
        TDrawSurface cellByCell(slow, {0, 0}, c.clip);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < c.w; ++i) cellByCell.put(c.x + i, y, U'░', 0x71);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(fast.at(x, y), slow.at(x, y)) << c.x << "+" << c.w << " at " << x << "," << y;
    }
}

TEST(Widths, AnEmojiSequenceTakesTheCellsOfItsFirstPictureAsTerminalsDrawIt) {
    const std::u32string family = U"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man, woman, girl joined
    EXPECT_EQ(textWidth(family), 2);
    EXPECT_EQ(textWidth(U"a" + family + U"b"), 4);
    EXPECT_EQ(fittingLength(U"a" + family + U"b", 3), 1 + family.size());  // never cut inside
    EXPECT_EQ(fittingLength(U"a" + family + U"b", 2), 1u);
    // Without joiners each picture keeps its own cells (a skin tone after its hand: 4, as tmux draws it).
    EXPECT_EQ(textWidth(U"\U0001F44D\U0001F3FD"), 4);
    TScreenBuffer b(10, 1);
    TDrawSurface s(b, {0, 0}, TRect(0, 0, 10, 1));
    EXPECT_EQ(s.text(0, 0, U"a" + family + U"b", 0x07), 4);
    EXPECT_EQ(b.row(0), "a\U0001F468b      ");
    EXPECT_TRUE(b.at(2, 0).isTail());
    // A joiner alone is drawn as nothing.
    TScreenBuffer lone(4, 1);
    TDrawSurface t(lone, {0, 0}, TRect(0, 0, 4, 1));
    EXPECT_EQ(t.text(0, 0, U"\u200Dx", 0x07), 1);
    EXPECT_EQ(lone.row(0), "x   ");
}
