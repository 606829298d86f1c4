// The program table, the editor and the pulse dialog as a user drives them.
#include <gtest/gtest.h>

#include "tests/screen/program_screen.h"

namespace {
// Screen rows 7 to 16 hold the ten programs of a page.
std::string tableRow(const std::vector<std::string>& rows, int i) { return rows[size_t(7 + i)]; }

bool tableOpen(Program& p) { return p.shows("Programtáblázat"); }
}  // namespace

TEST(ProgramsScreen, DefaultsShowTenUnusedRowsAndPagesWrapBothWays) {
    Program p("table");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F4");
    ASSERT_TRUE(tableOpen(p)) << p.screen.dump();
    auto rows = p.screen.lastScreen;
    EXPECT_EQ(rows[5], "║            Bekapcsolás       Kikapcsolás     Idözítés Relé    Ismétlés       ║");
    EXPECT_EQ(rows[6], "║ Program:   ════════════════════════════════════════════════════════════════  ║");
    for (int i = 0; i < 10; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d.", i + 1);
        std::string want = std::string("║  ") + (i == 0 ? "(•)" : "( )") + "  " + number +
                           "  Nem használt                                                      ║";
        EXPECT_EQ(tableRow(rows, i), want) << "row " << i;
    }
    p.screen.keys("<");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, "41.") && hasRow(r, 16, "50."); }))
        << p.screen.dump();
    p.screen.keys(">");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, " 1.") && hasRow(r, 16, "10."); }));
    for (int i = 0; i < 4; ++i) p.screen.keys(">");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, "41."); })) << p.screen.dump();
    p.screen.keys(">");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, " 1."); })) << p.screen.dump();
    // Leaving and opening again starts on the first page with the first row.
    p.screen.keys("Down Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("F4");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 7, "(•)   1."); })) << p.screen.dump();
}

TEST(ProgramsScreen, AnEditShowsItsRowOnTheSamePageAndRow) {
    Program p("edit");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F4");
    ASSERT_TRUE(tableOpen(p));
    p.screen.keys("Down Enter");
    ASSERT_TRUE(p.shows(" 2.Program")) << p.screen.dump();
    // Focus starts on O~K~; Tab visits Vissza, then the four times, the lists and the boxes.
    p.screen.keys("Tab Tab");
    p.screen.literal("7");
    p.screen.keys("Tab");
    p.screen.literal("5");
    p.screen.keys("Tab");
    p.screen.literal("19");
    p.screen.keys("Tab");
    p.screen.literal("0");
    p.screen.keys("Tab Down Down");              // on Wednesday
    p.screen.keys("Tab Up");                     // off every day
    p.screen.keys("Tab Down");                   // daily
    p.screen.keys("Tab Down Down");              // three times
    p.screen.keys("Tab Space Down Down Space");  // relays 1 and 3
    p.screen.keys("M-k");
    ASSERT_TRUE(tableOpen(p)) << p.screen.dump();
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 8, "Szerda"); })) << p.screen.dump();
    EXPECT_EQ(tableRow(p.screen.lastScreen, 1),
              "║  (•)   2.  Szerda    07:05   Mindig    19:00   ----   Relé1 3   Napi 3-szor  ║");
    // Quitting now asks about the unsaved change; "Nem" ends the program.
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat"));
    p.screen.keys("F10");
    ASSERT_TRUE(p.shows("Programok nincsenek elmentve !")) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "Ellenörzés"));
    p.screen.keys("M-n");
    EXPECT_EQ(p.screen.waitExit(), 0);
}

TEST(ProgramsScreen, APulseProgramAsksForItsLengthAndRefusesOneOutOfRange) {
    Program p("pulse");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F4");
    ASSERT_TRUE(tableOpen(p));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows(" 1.Program"));
    p.screen.keys("M-l Space M-k");  // relay 1 on: equal times and days make a pulse program
    ASSERT_TRUE(p.shows("Idözítés beállítás")) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "Idözítés:  01   mp")) << p.screen.dump();
    p.screen.keys("M-i");
    p.screen.literal("70");
    p.screen.keys("M-k");
    ASSERT_TRUE(p.shows("Idözítés értéke csak 1-59mp lehet !")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return onScreen(r, "Idözítés:  70   mp"); })) << p.screen.dump();
    p.screen.keys("M-i");
    p.screen.literal("5");
    p.screen.keys("M-k");
    ASSERT_TRUE(tableOpen(p)) << p.screen.dump();
    EXPECT_EQ(tableRow(p.screen.lastScreen, 0),
              "║  (•)   1.  Hétfö     12:00   Hétfö     12:00   05mp   Relé1     Nincs        ║");
}

TEST(ProgramsScreen, AWrongTimeIsReportedAndTheEditorComesBackAsTyped) {
    Program p("check");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F4");
    ASSERT_TRUE(tableOpen(p));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows(" 1.Program"));
    p.screen.keys("M-r");
    p.screen.literal("24");
    p.screen.keys("M-k");
    ASSERT_TRUE(p.shows("Bekapcsolási óra 0-23 !")) << p.screen.dump();
    p.screen.keys("Enter");
    ASSERT_TRUE(p.screen.waitFor([](auto& r) { return hasRow(r, 9, " 24    00            12    00"); }))
        << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(tableOpen(p));
    // Esc acts before F10 comes: an Esc followed at once by a key's sequence is that key with Alt.
    p.screen.keys("Escape");
    ASSERT_TRUE(p.gone("Programtáblázat")) << p.screen.dump();
    p.screen.keys("F10");
    EXPECT_EQ(p.screen.waitExit(), 0);  // a cancelled edit changes nothing: no question
}
