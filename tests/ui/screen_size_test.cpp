// The application on a screen whose size changes: it follows at once, and a screen too small for it
// shows the sizes instead and acts on nothing typed.
#include <gtest/gtest.h>

#include "tests/support/scripted_terminal.h"
#include "ui/tv.h"

namespace {
TMenuBar* menuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(r, *new TSubMenu("~F~ile", kbAltF) + *new TMenuItem("Open", cmOK, kbF3, 0, "F3"));
}

TStatusLine* statusLine(TRect r) {
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem("~F10~ Quit", kbF10, cmQuit));
}

struct Screen {
    explicit Screen(TPoint size) { terminal.size = size; }
    ScriptedTerminal terminal;
    TApplication app{terminal, TProgInit{&statusLine, &menuBar, &TProgram::initDeskTop}};
    // Takes the next event, as every modal loop does.
    TEvent next() {
        TEvent e;
        app.getEvent(e);
        return e;
    }
    void expectLaidOut(TPoint s) {
        EXPECT_EQ(app.getBounds(), TRect(0, 0, s.x, s.y));
        EXPECT_EQ(TProgram::menuBar->getBounds(), TRect(0, 0, s.x, 1));
        EXPECT_EQ(TProgram::statusLine->getBounds(), TRect(0, s.y - 1, s.x, s.y));
        EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, s.x, s.y - 1));
        EXPECT_EQ(TProgram::deskTop->background->getBounds(), TRect(0, 0, s.x, s.y - 2));
    }
};
}  // namespace

TEST(ScreenSize, TheApplicationFollowsTheScreenAtOnceAndWindowsStayWhereTheyAre) {
    Screen s({80, 25});
    auto* dialog = new TDialog(TRect(20, 5, 60, 14), "Box");
    TProgram::deskTop->insert(dialog);
    for (TPoint size : {TPoint{100, 30}, TPoint{90, 26}, TPoint{80, 25}}) {
        s.terminal.size = size;
        s.terminal.press(kbF5);
        EXPECT_EQ(s.next().keyDown.keyCode, kbF5);
        s.expectLaidOut(size);
        EXPECT_EQ(dialog->getBounds(), TRect(20, 5, 60, 14));
        // Drawn whole at the new size, before the key was read.
        const std::vector<std::string>& shown = s.terminal.flushes.back();
        ASSERT_EQ(shown.size(), size_t(size.y));
        EXPECT_EQ(shown[size_t(size.y - 1)].rfind(" F10 Quit ", 0), 0u);
        EXPECT_EQ(fromUtf8(shown[0]).size(), size_t(size.x));
        EXPECT_EQ(fromUtf8(shown[size_t(size.y - 2)]), std::u32string(size_t(size.x), U'░'));
        auto shade = [](int n) {
            std::string r;
            for (int i = 0; i < n; ++i) r += "░";
            return r;
        };
        EXPECT_EQ(shown[7], shade(20) + "║" + std::string(38, ' ') + "║" + shade(size.x - 60));
    }
}

TEST(ScreenSize, ASmallScreenShowsTheSizesAndActsOnNothingTypedUntilItIsLargeEnough) {
    Screen s({60, 18});
    // Laid out for the smallest screen it is drawn on, so that it is right when the screen grows.
    s.expectLaidOut({80, 25});
    auto* dialog = new TDialog(TRect(20, 5, 60, 14), "Box");
    TProgram::deskTop->insert(dialog);
    s.terminal.press(kbF10);
    s.terminal.press(kbEsc);
    s.terminal.events.push_back(TEvent{});  // the terminal's word that its size changed
    s.terminal.press(kbF5);
    s.terminal.onRead = [&] {
        if (!s.terminal.events.empty() && s.terminal.events.front().what == evNothing) s.terminal.size = {80, 25};
    };
    EXPECT_EQ(s.next().keyDown.keyCode, kbF5);  // F10 and Esc never reached a view
    ASSERT_EQ(s.terminal.flushes.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<std::string>& notice = s.terminal.flushes[i];
        ASSERT_EQ(notice.size(), 18u);
        EXPECT_EQ(notice[6], std::string(60, ' '));
        EXPECT_EQ(notice[7], std::string(19, ' ') + "A képernyö túl kicsi !" + std::string(19, ' '));
        EXPECT_EQ(notice[8], std::string(18, ' ') + "Szükséges méret: 80 x 25" + std::string(18, ' '));
        EXPECT_EQ(notice[9], std::string(18, ' ') + "Jelenlegi méret: 60 x 18" + std::string(18, ' '));
        EXPECT_EQ(notice[10], std::string(60, ' '));
    }
    s.expectLaidOut({80, 25});
    EXPECT_EQ(dialog->getBounds(), TRect(20, 5, 60, 14));
    EXPECT_EQ(s.terminal.flushes.back().size(), 25u);
    EXPECT_NE(s.terminal.flushes.back()[6].find("═ Box ═"), std::string::npos);
}
