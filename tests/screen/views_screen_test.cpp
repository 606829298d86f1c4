// The framework's views where a user meets their details: wide names, a huge folder, the zoom icon,
// keys pressed with a menu open, and the dialog behind the help window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/screen/program_screen.h"

namespace {
const std::string helpTop = "╔═[■]═════════════════ Help ═════════════════[↑]═╗";
bool helpOpen(const std::vector<std::string>& rows) { return hasRow(rows, 3, helpTop); }

void touch(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
}
}  // namespace

TEST(ViewsScreen, WideNamesKeepTheColumnsTheFrameAndTheShadow) {
    Program p("widenames");
    for (const char* name : {"日本.dat", "一二三四五六七八九十一二三.dat", "ae\u0301.dat", "z.dat"})
        touch(p.dir + "/" + name);
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("z.dat")) << p.screen.dump();
    auto& rows = p.screen.lastScreen;
    // The list in the screen's rows 9 to 16 from column 11; its divider in column 34.
    EXPECT_TRUE(hasRow(rows, 9, "║   ae\u0301.dat                 │")) << p.screen.dump();
    EXPECT_TRUE(hasRow(rows, 11, "║   一二三四五六七八九十一 │")) << p.screen.dump();
    EXPECT_TRUE(hasRow(rows, 12, "║   日本.dat               │")) << p.screen.dump();
    for (int y = 4; y <= 21; ++y) {
        std::vector<std::u32string> cells = cellsOf(rows[size_t(y)]);
        if (y >= 9 && y <= 16) {
            EXPECT_EQ(cells[34], U"│") << "row " << y << "\n" << p.screen.dump();
        }
        if (y <= 20) {
            EXPECT_EQ(cells[72], U"║") << "row " << y << "\n" << p.screen.dump();
        }
        // The shadow keeps the desktop's characters.
        EXPECT_EQ(cells[73] + cells[74], U"▓▓") << "row " << y << "\n" << p.screen.dump();
    }
}

TEST(ViewsScreen, AFolderOf20000NamesListsEveryNameInOrder) {
    Program p("hugefolder");
    // Made in a shuffled order, so that the folder's own order is not the names'.
    for (int i = 0; i < 20000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/n%05d.dat", (i * 7919) % 20000);
        touch(p.dir + name);
    }
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("n00007.dat")) << p.screen.dump();
    for (int i = 0; i < 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "║   n%05d.dat", i);
        EXPECT_TRUE(hasRow(p.screen.lastScreen, 9 + i, name)) << p.screen.dump();
    }
    // The list takes the focus; typing searches it: a name far down the list is there, and the
    // last one is the last file.
    p.screen.keys("Tab");
    p.screen.literal("n16384");
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 6, "n16384.dat "); })) << p.screen.dump();
    p.screen.keys("BSpace BSpace BSpace BSpace BSpace");
    p.screen.literal("19999");
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 6, "n19999.dat "); })) << p.screen.dump();
    p.screen.keys("Down");
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 6, "..\\*.dat "); })) << p.screen.dump();
}

TEST(ViewsScreen, TheZoomedHelpWindowShowsItsZoomIcon) {
    Program p("zoom");
    std::filesystem::copy_file(ZEVLON7_HELP, p.dir + "/zevlon7.hlp");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    if (p.screen.mouseReport(0, 0, 0, false).empty()) GTEST_SKIP() << "this terminal type reports no mouse";
    auto click = [&](int x, int y) {
        p.screen.literal(p.screen.mouseReport(0, x, y, false));
        p.screen.literal(p.screen.mouseReport(0, x, y, true));
    };
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
    click(61, 3);  // the zoom icon of the 50-wide window at column 15
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return rows[0].find("═[↕]═╗") != std::string::npos; }))
        << p.screen.dump();
    EXPECT_EQ(p.screen.lastScreen[0].rfind("╔═[■]", 0), 0u) << p.screen.dump();
    click(76, 0);
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
}

TEST(ViewsScreen, AStatusKeyWithAMenuOpenClosesItAndRuns) {
    Program p("menukeys");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("M-f");
    ASSERT_TRUE(p.shows("File betöltés      F3")) << p.screen.dump();
    p.screen.keys("F4");
    ASSERT_TRUE(p.shows("Programtáblázat")) << p.screen.dump();
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "File betöltés")) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("M-k");
    ASSERT_TRUE(p.shows("Kilépés    F10")) << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0) << p.screen.dump();
}

TEST(ViewsScreen, TheFileDialogBehindTheHelpWindowKeepsItsLook) {
    Program p("helpbehind");
    std::filesystem::copy_file(ZEVLON7_HELP, p.dir + "/zevlon7.hlp");
    touch(p.dir + "/a.dat");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F3");
    ASSERT_TRUE(p.shows("a.dat")) << p.screen.dump();
    auto before = p.screen.lastScreen;
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
    // Everything left of the window and right of its shadow is as it was: the double frame with its
    // icon and resize corners, and the default button's edge.
    for (int y = 0; y < 25; ++y) {
        std::vector<std::u32string> was = cellsOf(before[size_t(y)]), is = cellsOf(p.screen.lastScreen[size_t(y)]);
        bool covered = y >= 3 && y <= 21;
        for (int x = 0; x < 80; ++x) {
            if (covered && x >= 15 && x < 67) continue;
            EXPECT_EQ(toUtf8(is[size_t(x)]), toUtf8(was[size_t(x)])) << x << "," << y << "\n" << p.screen.dump();
        }
    }
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return rows == before; })) << p.screen.dump();
}
