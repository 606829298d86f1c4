// The program as a user sees it: started in tmux, keys typed, the screen read back.
#include <gtest/gtest.h>

#include "tests/screen/program_screen.h"

// Rows count from 0 on the 80 x 25 screen: the menu bar is row 0, the status line row 24, and the
// shaded desktop fills the rows between. The whole-row comparisons also catch a stray character
// left on the bare desktop.
TEST(ShellScreen, StartScreenShowsMenusStatusShadeAndMakerMark) {
    Program p("start");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    auto rows = p.screen.lastScreen;
    EXPECT_EQ(rows[0], "  Segítö   File   Programok   Mikrogép   Soros port   Kilépés");
    EXPECT_EQ(rows[24], " F1-Segítö  F2-Mentés  F3-Betöltés  F4-Programok  F9-Fömenü  F10-Kilépés");
    std::string full;
    for (int i = 0; i < 80; ++i) full += "▓";
    for (int y = 1; y <= 23; ++y) {
        // The maker mark and the port indicator lie over the shade in this row, so it gets its own
        // checks below.
        if (y == 22) continue;
        EXPECT_EQ(rows[size_t(y)], full) << "row " << y;
    }
    // Lengths here are bytes, not columns: each "▓" takes three in UTF-8. Measuring the expected
    // text itself keeps the cut from falling inside a character.
    EXPECT_EQ(rows[22].substr(0, std::string("▓ <c> ZEVLONLAB ▓").size()), "▓ <c> ZEVLONLAB ▓");
    EXPECT_NE(rows[22].find("▓COM1▓▓"), std::string::npos);
}

TEST(ShellScreen, EveryAltKeyAndF9OpenTheirMenus) {
    struct Case {
        const char* key;
        std::vector<std::string> box;  // rows 1.. of the screen, from the box's left edge
        // The column where the blank to the left of the frame stands, two before the title's text.
        // "File" starts at column 11 of the bar, so its value is 9 and the frame follows at column
        // 10.
        int left;
    };
    const Case cases[] = {
        {"M-s", {"┌─────────────────┐", "│ Segítö       F1 │", "│ Készítö...      │", "└─────────────────┘"}, 0},
        {"M-f",
         {"┌───────────────────────┐", "│ File mentés        F2 │", "│ File betöltés      F3 │",
          "└───────────────────────┘"},
         9},
        {"M-p",
         {"┌─────────────────────────────┐", "│ Programok beállítása     F4 │", "└─────────────────────────────┘"},
         16},
        {"M-m",
         {"┌─────────────────────────┐", "│ Dátum letöltése         │", "│ Programok letöltése     │",
          "│ Programok beolvasása    │", "└─────────────────────────┘"},
         28},
        {"M-o", {"┌─────────────────────────┐", "│ Soros port beállítása   │", "└─────────────────────────┘"}, 39},
        {"M-k", {"┌────────────────┐", "│ Kilépés    F10 │", "└────────────────┘"}, 52},
    };
    Program p("menus");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    // F9 lights the first title and opens no box; Enter then opens it.
    p.screen.keys("F9");
    // Here the timeout is the success: the wait must run its full 300 ms without a frame appearing
    // in row 1.
    EXPECT_FALSE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 1, "┌"); }, std::chrono::milliseconds(300)));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 2, "Segítö       F1"); })) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return !hasRow(rows, 1, "┌"); }));
    for (const Case& c : cases) {
        p.screen.keys(c.key);
        ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 1, "┌"); })) << c.key << p.screen.dump();
        for (size_t i = 0; i < c.box.size(); ++i) {
            std::string want;
            for (int x = 0; x < c.left; ++x) want += "▓";
            want += " " + c.box[i] + " ";
            // Finding the text at position 0 makes this a prefix test: it covers the shade left of
            // the box, the box and its blank margins, but not the desktop to the right.
            EXPECT_EQ(p.screen.lastScreen[1 + i].rfind(want, 0), 0u) << c.key << " row " << 1 + i << "\n"
                                                                     << p.screen.dump();
        }
        p.screen.keys("Escape");
        ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return !hasRow(rows, 1, "┌"); })) << p.screen.dump();
    }
    // F9 comes back to the title used last.
    p.screen.keys("F9");
    // The loop ended with M-k, so the remembered title is Kilépés; reordering the cases changes
    // what the last check must look for.
    p.screen.keys("Enter");
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 2, "Kilépés    F10"); })) << p.screen.dump();
}

TEST(ShellScreen, RightClickDoesNothingWhereLeftClickOpensAMenu) {
    Program p("mouse");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    if (p.screen.mouseReport(0, 0, 0, false).empty()) GTEST_SKIP() << "this terminal type reports no mouse";
    // The release report is built from the button that went down, so the last press is kept for
    // it.
    int lastButton = 0;
    // A press of button 0 (left) or 2 (right), or with 3 the release of the last one pressed.
    auto press = [&](int button, int x, int y) {
        if (button == 3) p.screen.literal(p.screen.mouseReport(lastButton, x, y, true));
        else p.screen.literal(p.screen.mouseReport(lastButton = button, x, y, false));
    };
    press(2, 3, 0);   // right button on "Segítö"
    press(3, 3, 0);   // release
    press(0, 70, 0);  // a left press on the bar beyond the titles opens nothing
    press(3, 70, 0);
    // One wait covers both clicks above, since either of them opening a box would show in row 1.
    // Column 70 is free because the last title ends at column 60.
    EXPECT_FALSE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 1, "┌"); }, std::chrono::milliseconds(400)));
    press(0, 3, 0);  // left button
    press(3, 3, 0);
    EXPECT_TRUE(p.screen.waitFor([&](auto& rows) { return hasRow(rows, 2, "Segítö       F1"); })) << p.screen.dump();
}

// With no unsaved edits F10 must not ask anything. Leaving the alternate screen is what gives the
// user's earlier terminal contents back.
TEST(ShellScreen, F10WithNothingChangedEndsAtOnceWithTheTerminalRestored) {
    Program p("exit");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);
    EXPECT_FALSE(p.screen.alternateScreenOn());
}
