#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/help_about.h"
#include "app/timer_app.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/shared_files.h"
#include "tests/support/test_app_state.h"
#include "ui/render.h"
#include "ui/text.h"

namespace {

std::string rowAt(const TScreenBuffer& screen, int x, int y, int width) { return screen.row(y, x, x + width); }

struct App : TestTimerApp {
    std::vector<int> helpFlags;    // helpInUse when each key was read
    std::vector<size_t> appViews;  // views in the application itself then

    App() {
        host.messages.clear();  // start-up asked for the serial port
        // Out of script the Esc closes whatever is open rather than hang; the tests count the overruns.
        terminal.failWhenOut = false;
        terminal.onRead = [this] {
            helpFlags.push_back(helpInUse);
            appViews.push_back(TProgram::application->subviews.size());
        };
    }
    void keys(std::initializer_list<ushort> codes) {
        terminal.events.clear();
        for (ushort code : codes) terminal.press(code);
    }
};

TEvent helpCommand() {
    TEvent e;
    e.what = evCommand;
    e.message.command = cmHelp;
    return e;
}

}  // namespace

TEST(ShowHelp, OpensTheHelpWindowOnTheWholeScreenAndClearsTheEvent) {
    SKIP_WITHOUT_SHARED_FILES();
    App a;
    a.keys({kbF1, kbTab, kbEnter, kbEsc});
    const size_t views = a.app.subviews.size();
    TEvent event = helpCommand();
    showHelp(event, a.host, sharedFile("fixtures/help/rich.utf8.hlp"));

    EXPECT_EQ(event.what, evNothing);
    EXPECT_EQ(helpInUse, 0);
    EXPECT_TRUE(a.host.messages.empty());
    EXPECT_EQ(a.terminal.overrun, 0);
    EXPECT_EQ(a.app.subviews.size(), views);
    EXPECT_EQ(a.helpFlags, (std::vector<int>{1, 1, 1, 1}));
    // Run on the application itself, not on the desktop.
    EXPECT_EQ(a.appViews, (std::vector<size_t>(4, views + 1)));

    // Centred on the whole screen, in front of the desktop, menu bar and status line left as they were.
    const TScreenBuffer& first = a.terminal.screens[0];
    EXPECT_EQ(rowAt(first, 37, 3, 6), " Help ");
    EXPECT_EQ(rowAt(first, 17, 4, 16), " Tartalomjegyzék");
    EXPECT_EQ(first.at(17, 4).attr, 0x30);  // colours from the application palette
    EXPECT_EQ(first.at(15, 3).attr, 0x3F);
    EXPECT_EQ(first.at(34, 7).attr, 0x1E);
    EXPECT_EQ(rowAt(first, 1, 22, 15), makerMark);
    EXPECT_EQ(rowAt(first, 0, 24, 11), " F1-Segítö ");
    // F1 inside the window changes nothing; Tab then Enter opened "Névjegy".
    EXPECT_EQ(rowAt(a.terminal.screens[2], 17, 4, 8), " Tartalo");
    EXPECT_EQ(rowAt(a.terminal.screens[3], 17, 4, 8), " Névjegy");
}

TEST(ShowHelp, FileThatDoesNotOpenGivesTheErrorAndLeavesTheEvent) {
    App a;
    for (int attempt = 0; attempt < 2; ++attempt) {
        TEvent event = helpCommand();
        showHelp(event, a.host, "/nonexistent/no-such-file.hlp");
        EXPECT_EQ(event.what, evCommand);
        EXPECT_EQ(event.message.command, cmHelp);
        EXPECT_EQ(helpInUse, 0);
    }
    // Each help command tries again.
    ASSERT_EQ(a.host.messages.size(), 2u);
    EXPECT_EQ(a.host.messages[0].text, "Nem nyitható meg az zevlon7.hlp !");
    EXPECT_EQ(a.host.messages[0].options, 0x401);
    EXPECT_TRUE(a.terminal.screens.empty());
}

TEST(About, BoxHasEveryLineInItsRectangle) {
    App a;
    TDialog* d = aboutDialog(makerMark);
    EXPECT_EQ(toUtf8(d->title), "About");
    EXPECT_EQ(d->size.x, 39);
    EXPECT_EQ(d->size.y, 18);
    EXPECT_EQ(d->flags & (wfMove | wfClose), 0);

    const TRect rects[] = {{11, 2, 30, 3},  {16, 4, 30, 5},  {8, 5, 38, 6},   {9, 7, 30, 8},  {17, 8, 30, 9},
                           {7, 10, 35, 11}, {7, 11, 35, 12}, {6, 12, 36, 13}, {6, 13, 36, 14}};
    ASSERT_EQ(d->subviews.size(), 11u);  // the frame, nine lines, the button
    for (size_t k = 0; k < 9; ++k) {
        auto* text = dynamic_cast<TStaticText*>(d->subviews[k + 1]);
        ASSERT_TRUE(text) << k;
        const TRect r = text->getBounds();
        EXPECT_EQ(r.a.x, rects[k].a.x) << k;
        EXPECT_EQ(r.a.y, rects[k].a.y) << k;
        EXPECT_EQ(r.b.x, rects[k].b.x) << k;
        EXPECT_EQ(r.b.y, rects[k].b.y) << k;
        EXPECT_LE(int(text->text().size()), r.b.x - r.a.x) << k;
        EXPECT_EQ(text->text().find(U'\n'), std::u32string::npos) << k;
        EXPECT_NE(text->text().find(U'\x03'), 0u) << k;
    }
    auto* ok = dynamic_cast<TButton*>(d->subviews[10]);
    ASSERT_TRUE(ok);
    EXPECT_EQ(toUtf8(ok->title), "O~K~");
    EXPECT_EQ(ok->command, cmOK);
    EXPECT_EQ(ok->flags, bfDefault);
    EXPECT_EQ(d->current, ok);

    a.app.deskTop->insert(d);
    const TScreenBuffer screen = renderView(*d);
    // Centred on the desktop: rows 3 to 20, columns 20 to 58.
    EXPECT_EQ(rowAt(screen, 20, 3, 39),
              toUtf8(U"╔" + std::u32string(15, U'═') + U" About " + std::u32string(15, U'═') + U"╗"));
    // Each line from the left edge of its rectangle (screen column 20 + left, row 3 + top).
    const std::tuple<int, int, std::string> lines[] = {
        {31, 5, makerMark},
        {36, 7, "ZEVLON7"},
        {28, 8, "Kapcsolóóra programozó"},
        {29, 10, "Verzió: " ZEVLON7_VERSION},
        {27, 13, "Súgó: zevlon7.hlp"},
        {27, 14, "Soros port: zevlon7.cfg"},
        {26, 15, "mindkettö a munkakönyvtárban"},
    };
    for (const auto& [column, row, text] : lines)
        EXPECT_EQ(rowAt(screen, column, row, int(fromUtf8(text).size())), text) << row;
    for (int row : {4, 6, 9, 12, 17}) EXPECT_EQ(rowAt(screen, 21, row, 37), std::string(37, ' ')) << row;
    // Rows 1, 3, 6, 9 and 14 of the box hold no control.
    for (TView* v : d->subviews) {
        if (v == d->frame) continue;
        for (int row : {1, 3, 6, 9, 14}) EXPECT_FALSE(v->getBounds().a.y <= row && row < v->getBounds().b.y) << row;
    }
    EXPECT_EQ(rowAt(screen, 36, 18, 8), "  OK    ");  // the title from column 7 of the button
    a.app.deskTop->remove(d);
    TObject::destroy(d);
}

TEST(About, RunsOnTheDesktopUntilClosedAndChangesNothing) {
    App a;
    for (ushort closing : {kbEnter, kbEsc}) {
        a.keys({closing});
        a.terminal.screens.clear();
        const size_t views = a.app.deskTop->subviews.size();
        a.appViews.clear();
        showAbout(makerMark);
        // On the desktop, not on the application.
        EXPECT_EQ(a.appViews, (std::vector<size_t>{a.app.subviews.size()}));
        EXPECT_EQ(a.terminal.overrun, 0);
        EXPECT_EQ(a.app.deskTop->subviews.size(), views);
        EXPECT_EQ(a.state.table.programsModified, false);
        ASSERT_EQ(a.terminal.screens.size(), 1u);
        EXPECT_EQ(rowAt(a.terminal.screens[0], 31, 5, 15), makerMark);
    }
}
