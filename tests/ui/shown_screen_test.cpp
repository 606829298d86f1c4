// What the terminal is handed at a flush: only the cells that differ from what it shows, and every
// cell once what it shows is not known.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ui/shown_screen.h"

namespace {
std::vector<TPoint> handed(TShownScreen& shown, const TScreenBuffer& buffer) {
    std::vector<TPoint> cells;
    shown.update(buffer, buffer.width(), buffer.height(), [&](int x, int y) { cells.push_back({x, y}); });
    return cells;
}

TScreenBuffer drawn() {
    TScreenBuffer b(20, 4);
    TDrawSurface s(b, {0, 0}, TRect(0, 0, 20, 4));
    s.fill(0, 0, 20, 4, U'▓', 0x71);
    s.text(2, 1, U"Kilépés 日本 e\u0301", 0x70);
    return b;
}
}  // namespace

TEST(ShownScreen, AChangedCellAndOnlyItIsHandedOver) {
    struct Case {
        const char* name;
        void (*change)(TDrawSurface&);
        std::vector<TPoint> cells;
    };
    const Case cases[] = {
        {"nothing", [](TDrawSurface&) {}, {}},
        {"a character", [](TDrawSurface& s) { s.put(3, 1, U'X', 0x70); }, {{3, 1}}},
        {"a colour alone", [](TDrawSurface& s) { s.setAttr(19, 3, 0x08); }, {{19, 3}}},
        {"a mark over a character", [](TDrawSurface& s) { s.text(15, 1, U"e\u0300", 0x70); }, {{15, 1}}},
        // Both halves of a double-width character change with it, and nothing beside them.
        {"a double-width character", [](TDrawSurface& s) { s.text(10, 1, U"字", 0x70); }, {{10, 1}}},
        {"a double-width character over two", [](TDrawSurface& s) { s.text(5, 2, U"字", 0x70); }, {{5, 2}, {6, 2}}},
        {"half of a double-width character", [](TDrawSurface& s) { s.put(11, 1, U'x', 0x70); }, {{10, 1}, {11, 1}}},
        {"two rows", [](TDrawSurface& s) { s.fill(0, 2, 2, 2, U'a', 0x71); }, {{0, 2}, {1, 2}, {0, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        TShownScreen shown;
        TScreenBuffer b = drawn();
        EXPECT_EQ(handed(shown, b).size(), 80u) << c.name << ": the first flush hands over every cell";
        TDrawSurface s(b, {0, 0}, TRect(0, 0, 20, 4));
        c.change(s);
        EXPECT_EQ(handed(shown, b), c.cells) << c.name;
        EXPECT_TRUE(handed(shown, b).empty()) << c.name << ": handed over once";
    }
}

TEST(ShownScreen, WhatTheTerminalShowsIsForgottenAndANewSizeIsNotKnownEither) {
    TShownScreen shown;
    TScreenBuffer b = drawn();
    handed(shown, b);
    shown.forget();  // Ctrl+L, a continue, a new size
    EXPECT_EQ(handed(shown, b).size(), 80u);
    EXPECT_TRUE(handed(shown, b).empty());
    TScreenBuffer larger(21, 4);
    EXPECT_EQ(handed(shown, larger).size(), 84u);
    // Only the part the terminal has room for is handed over.
    shown.forget();
    std::vector<TPoint> cells;
    shown.update(b, 5, 2, [&](int x, int y) { cells.push_back({x, y}); });
    EXPECT_EQ(cells.size(), 10u);
}

// Flush after flush of screens drawn with characters of every width, marks, fills and colours: the
// terminal's cells, set from what was handed over alone, are the screen as drawn whole.
TEST(ShownScreen, AScreenBuiltFromWhatWasHandedOverIsTheScreenDrawnWhole) {
    std::mt19937 random(22);
    const std::u32string texts[] = {U"abc", U"日本語", U"e\u0301x", U"▓▓", U"a字b", U"\u00A0", U"ő"};
    TScreenBuffer screen(30, 6), terminal(30, 6);
    TShownScreen shown;
    for (int flush = 0; flush < 400; ++flush) {
        TDrawSurface s(screen, {0, 0}, TRect(0, 0, 30, 6));
        for (int n = int(random() % 4); n >= 0; --n) {
            int x = int(random() % 32) - 1, y = int(random() % 6);
            uchar attr = uchar(random() % 3 == 0 ? 0x2F : 0x70);
            if (random() % 3 == 0) s.fill(x, y, int(random() % 6), int(random() % 3), U'░', attr);
            else s.text(x, y, texts[random() % std::size(texts)], attr);
        }
        shown.update(screen, 30, 6, [&](int x, int y) { terminal.at(x, y) = screen.at(x, y); });
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(terminal.at(x, y), screen.at(x, y)) << flush << ": " << x << "," << y;
    }
}
