// The help window and the About box as a user opens them from anywhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/screen/program_screen.h"
#include "tests/support/shared_files.h"

namespace {
// The copy may come before the program starts or while it runs; overwriting lets it replace a help
// file already there.
void copyHelp(const Program& p, const std::string& from) {
    std::filesystem::copy_file(from, p.dir + "/zevlon7.hlp", std::filesystem::copy_options::overwrite_existing);
}

const std::string helpTop = "╔═[■]═════════════════ Help ═════════════════[↑]═╗";
// Looks for the window's top border in row 3. The signature is that of a `waitFor` condition, so
// it is passed directly to wait for opening and negated to wait for closing.
bool helpOpen(const std::vector<std::string>& rows) { return hasRow(rows, 3, helpTop); }
}  // namespace

TEST(HelpScreen, WithoutAHelpFileF1ShowsTheErrorAndTheNextF1TriesAgain) {
    Program p("nohelp");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F1");
    ASSERT_TRUE(p.shows("Nem nyitható meg az zevlon7.hlp !")) << p.screen.dump();
    // Left-aligned in the box's text area, under the title "Error".
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 9, "║  Nem nyitható meg az zevlon7.hlp !   ║")) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, " Error "));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone("Nem nyitható meg"));
    // The file appears while the program is running, so the second F1 succeeds only if the first
    // failure was not remembered.
    copyHelp(p, ZEVLON7_HELP);
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
}

TEST(HelpScreen, TheShippedHelpOpensInFrontOfEverythingAndF1InsideDoesNothing) {
    Program p("help");
    copyHelp(p, ZEVLON7_HELP);
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 4, "Zevlon7")) << p.screen.dump();
    auto before = p.screen.lastScreen;
    p.screen.keys("F1");  // a second help window does not open
    // Here the wait is meant to time out: it asks for any change from `before`, and false means
    // that none was seen for 300 ms.
    EXPECT_FALSE(p.screen.waitFor([&](auto& rows) { return rows != before; }, std::chrono::milliseconds(300)));
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return !helpOpen(rows); }));
    EXPECT_TRUE(hasRow(p.screen.lastScreen, 22, "<c> ZEVLONLAB"));
}

TEST(HelpScreen, F1InsideTheEditorAndInsideAMessageBoxComesBackToThem) {
    Program p("helpdialog");
    copyHelp(p, ZEVLON7_HELP);
    ASSERT_TRUE(p.started()) << p.screen.dump();
    ASSERT_TRUE(p.table());
    p.screen.keys("Enter");
    ASSERT_TRUE(p.shows(" 1.Program"));
    // The full screen is kept, not just a title, so closing the help must bring back every cell of
    // the editor, including the values in its fields.
    auto editor = p.screen.lastScreen;
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return rows == editor; })) << p.screen.dump();
    // A wrong hour: the message box, help in front of it, and back to the box.
    p.screen.keys("M-r");
    p.screen.literal("99");
    // Accepting the editor triggers the range check, and 99 is outside 0 to 23, so a message box
    // comes up instead of the table.
    p.screen.keys("M-k");
    ASSERT_TRUE(p.shows("Bekapcsolási óra 0-23 !"));
    auto message = p.screen.lastScreen;
    p.screen.keys("F1");
    ASSERT_TRUE(p.screen.waitFor(helpOpen)) << p.screen.dump();
    p.screen.keys("Escape");
    // Equality with the saved screen shows that Esc closed only the help: had it reached the
    // message box too, the box would be missing.
    ASSERT_TRUE(p.screen.waitFor([&](auto& rows) { return rows == message; })) << p.screen.dump();
}

TEST(HelpScreen, TabAndEnterFollowACrossReference) {
    SKIP_WITHOUT_SHARED_FILES();
    Program p("helpref");
    copyHelp(p, sharedFile("fixtures/help/rich.utf8.hlp"));
    ASSERT_TRUE(p.started()) << p.screen.dump();
    p.screen.keys("F1");
    ASSERT_TRUE(p.shows("Tartalomjegyzék")) << p.screen.dump();
    p.screen.keys("Tab Enter");  // the second reference: "Névjegy"
    // "Névjegy" is also the text of the reference on the contents page, so finding it is not
    // enough; "Tartalom" must be gone as well to show that the page changed.
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return hasRow(rows, 4, "Névjegy") && !onScreen(rows, "Tartalom"); }))
        << p.screen.dump();
    p.screen.keys("Escape");
    ASSERT_TRUE(p.screen.waitFor([](auto& rows) { return !helpOpen(rows); }));
}

TEST(HelpScreen, TheAboutBoxShowsTheMakerMarkAndClosesWithEnter) {
    Program p("about");
    ASSERT_TRUE(p.started()) << p.screen.dump();
    // Alt+S opens the "Segítö" menu, Down moves from its first entry, the help, to the next one,
    // and Enter chooses that.
    p.screen.keys("M-s Down Enter");
    ASSERT_TRUE(p.shows(" About ")) << p.screen.dump();
    EXPECT_TRUE(onScreen(p.screen.lastScreen, "║           <c> ZEVLONLAB")) << p.screen.dump();
    // Unlike the help window, the box has no close mark in its border; the test closes it with
    // Enter.
    EXPECT_FALSE(onScreen(p.screen.lastScreen, "[■]"));
    p.screen.keys("Enter");
    ASSERT_TRUE(p.gone(" About "));
}
