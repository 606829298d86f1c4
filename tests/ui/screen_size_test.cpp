// The application on a screen whose size changes: it follows at once, and a screen too small for it
// shows the sizes instead and acts on nothing typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "tests/support/scripted_terminal.h"
#include "tests/support/test_files.h"
#include "ui/help_window.h"
#include "ui/screen_size_notice.h"
#include "ui/tv.h"

namespace {
// Runs an application on a scripted terminal whose size is changed around its reads, and checks
// the layout, the screens flushed and the keys that come through. Asking for the next event is
// what mostly makes the application follow: getEvent notices the size, lays out and flushes the
// screen before it returns a key. While the screen is under 80 x 25 a notice is shown and no key
// is returned until a larger size has come. Other tests compare whole screens of several windows
// and check where windows end up.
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
    // Members are built in this order: the application takes the terminal, so the terminal has to
    // come first and is destroyed last. The constructor's body runs after both are built.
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
        // The background is placed within the desktop, so it starts at 0, 0. On 80 x 25 the
        // desktop takes rows 1 to 23, which makes the background 23 rows high.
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
        // The dialog's top is row 5 of the desktop and row 6 of the screen, so row 7 is its first
        // inside row. On 100 columns that is 20 shaded cells, a frame, 38 blanks, a frame and 40
        // shaded cells.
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
    s.terminal.resizeAfterThese({80, 25});
    s.terminal.press(kbF5);
    EXPECT_EQ(s.next().keyDown.keyCode, kbF5);  // F10 and Esc never reached a view
    // One screen is flushed before each read: the notice for F10, for Esc and for the change of
    // size, then the whole application before F5.
    ASSERT_EQ(s.terminal.flushes.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<std::string>& notice = s.terminal.flushes[i];
        ASSERT_EQ(notice.size(), 18u);
        EXPECT_EQ(notice[6], std::string(60, ' '));
        // The three lines are centred: 18 rows leave 15 free, of which 7 go above. This text is 22
        // characters, so 19 blanks stand on either side of it; the 24 characters of the next two
        // leave 18.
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

namespace {
struct Sized {
    int width, height;
};

// A view as the program opens it: placed the way the desktop or the application places it on insert.
struct Opened {
    const char* name;
    std::function<void()> open;
};

void openOnDesktop(TView* v) {
    TProgram::deskTop->insert(v);
    v->select();
}

// The message box and the help window go into the application itself and not onto the desktop, so
// their coordinates are those of the whole screen, menu and status rows included. Both ways of
// placing a window have to follow a new size.
const Opened openings[] = {
    {"a centred dialog as wide as the screen (the editor)",
     [] {
         auto* d = new TDialog(TRect(0, 2, 80, 21), "Szerkesztö");
         d->flags = 0;
         d->options |= ofCentered;
         d->insert(new TButton(TRect(66, 15, 78, 17), "O~K~", cmOK, bfDefault));
         openOnDesktop(d);
     }},
    {"a small centred dialog",
     [] {
         auto* d = new TDialog(TRect(20, 5, 60, 14), "Ellenörzés");
         d->flags = 0;
         d->options |= ofCentered;
         d->insert(new TButton(TRect(2, 6, 17, 8), "~I~gen", cmYes, bfNormal));
         openOnDesktop(d);
     }},
    {"the file dialog", [] { openOnDesktop(new TFileDialog("*.dat", "File mentés", "~F~ile név:", fdOKButton, 0)); }},
    {"a message box",
     [] {
         TDialog* d = messageBoxDialog("\x03Nem megfelelö file !", mfError | mfOKButton);
         TProgram::application->insert(d);
         d->select();
     }},
    {"the help window",
     [] {
         auto* w = new THelpWindow(nullptr, 0);
         TProgram::application->insert(w);
         w->select();
     }},
};

// The screen after `opening` at `start`, the screen then resized to `end`.
TScreenBuffer resized(const Opened& opening, Sized start, Sized end) {
    Screen s({start.width, start.height});
    opening.open();
    s.terminal.size = {end.width, end.height};
    s.terminal.press(kbF5);
    EXPECT_EQ(s.next().keyDown.keyCode, kbF5);
    s.app.redraw();
    // Returned by value, because the application and its buffer end with this function.
    return s.app.screen();
}
}  // namespace

TEST(ScreenSize, AfterAResizeEveryWindowIsWholeAndLooksAsIfOpenedAtTheNewSize) {
    TempDir dir;
    std::filesystem::path saved = std::filesystem::current_path();
    // The file dialog lists *.dat files, so the test runs in a directory of its own; otherwise
    // that screen would depend on where the tests were started.
    std::filesystem::current_path(dir.path());
    const std::pair<Sized, Sized> resizes[] = {{{200, 60}, {80, 25}},
                                               {{100, 30}, {80, 25}},
                                               {{80, 25}, {200, 60}},
                                               {{120, 40}, {90, 26}},
                                               {{80, 25}, {80, 25}}};
    for (const Opened& opening : openings) {
        for (const auto& [start, end] : resizes) {
            SCOPED_TRACE(std::string(opening.name) + " from " + std::to_string(start.width) + "x" +
                         std::to_string(start.height) + " to " + std::to_string(end.width) + "x" +
                         std::to_string(end.height));
            TScreenBuffer expected = resized(opening, end, end);
            TScreenBuffer got = resized(opening, start, end);
            ASSERT_EQ(got.width(), expected.width());
            ASSERT_EQ(got.height(), expected.height());
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) ASSERT_EQ(got.at(x, y), expected.at(x, y)) << x << "," << y;
            EXPECT_EQ(got.cursor, expected.cursor);
        }
    }
    std::filesystem::current_path(saved);
}

TEST(ScreenSize, AWindowMovedAwayKeepsItsPlaceWhereItFitsAndIsMovedInWhereItDoesNot) {
    Screen s({120, 40});
    auto* d = new TDialog(TRect(0, 0, 40, 9), "Box");
    d->options |= ofCentered;
    openOnDesktop(d);
    d->origin = {70, 25};  // dragged from the centre
    auto* big = new TDialog(TRect(0, 0, 100, 30), "Big");
    openOnDesktop(big);
    // A 110 x 40 screen has a 110 x 38 desktop: 70 + 40 is 110 and 25 + 9 is 34, so the small
    // window still fits where it is. On 80 x 25 the desktop is 80 x 23, and the window is pushed
    // in to 80 - 40 = 40 and 23 - 9 = 14.
    for (auto [size, small, large] : {std::tuple{TPoint{110, 40}, TPoint{70, 25}, TPoint{0, 0}},
                                      std::tuple{TPoint{80, 25}, TPoint{40, 14}, TPoint{0, 0}}}) {
        s.terminal.size = size;
        s.terminal.press(kbF5);
        s.next();
        EXPECT_EQ(d->origin, small);
        EXPECT_EQ(big->origin, large);  // larger than the desktop: its top-left corner shows
    }
}

TEST(ScreenSize, UnderTheNoticeOnlyTheWayOutActsAndItsLineSaysWhichItIs) {
    struct Quitting : TApplication {
        using TApplication::TApplication;
        std::vector<ushort> tried;
        // Keys typed under the notice come here and not to a view. Noting them changes nothing, so
        // the notice stays until the size does.
        void keyWhileTooSmall(const TEvent& e) override { tried.push_back(e.keyDown.keyCode); }
    };
    ScriptedTerminal terminal;
    terminal.size = {80, 24};
    Quitting app(terminal, TProgInit{&statusLine, &menuBar, &TProgram::initDeskTop});
    app.sizeNoticeHint = U"Kilépés: F10 vagy Alt+K";
    for (ushort k : {kbF10, kbAltK, kbEnter}) terminal.press(k);
    terminal.press(kbCtrlL);
    terminal.resizeAfterThese({80, 25});
    terminal.press(kbF5);
    TEvent e;
    app.getEvent(e);
    EXPECT_EQ(e.keyDown.keyCode, kbF5);
    // Ctrl+L is not in the list because the application acts on it itself, even under the notice.
    EXPECT_EQ(app.tried, (std::vector<ushort>{kbF10, kbAltK, kbEnter}));
    EXPECT_EQ(terminal.repaints, 1);
    const std::vector<std::string>& notice = terminal.flushes.front();
    // With the hint there are four lines, so 24 rows leave 10 above them: the message is in row
    // 10, the sizes in 11 and 12, the hint in 13. The hint's 23 characters leave 57 blanks, and
    // the odd one goes to the right.
    EXPECT_EQ(notice[10], std::string(29, ' ') + "A képernyö túl kicsi !" + std::string(29, ' '));
    EXPECT_EQ(notice[13], std::string(28, ' ') + "Kilépés: F10 vagy Alt+K" + std::string(29, ' '));
    // A screen too small for the hint too shows the sizes alone.
    TScreenBuffer tiny(30, 2);
    drawScreenSizeNotice(tiny, {80, 25}, U"Kilépés: F10 vagy Alt+K");
    // Two rows hold just the two size lines, so the message is left out along with the hint.
    EXPECT_EQ(tiny.row(0), "   Szükséges méret: 80 x 25   ");
    EXPECT_EQ(tiny.row(1), "   Jelenlegi méret: 30 x 2    ");
}

TEST(ScreenSize, CtrlLDrawsTheWholeScreenAgainAndReachesNoView) {
    Screen s({80, 25});
    s.terminal.press(kbCtrlL);
    s.terminal.press(kbF5);
    EXPECT_EQ(s.next().keyDown.keyCode, kbF5);
    EXPECT_EQ(s.terminal.repaints, 1);
    EXPECT_EQ(s.terminal.flushes.size(), 2u);
}

TEST(ScreenSize, AChangeSeenOutsideAReadIsLaidOutAndDrawnAtOnce) {
    Screen s({80, 25});
    s.app.catchUpWithTerminal();
    EXPECT_TRUE(s.terminal.flushes.empty());  // nothing happened: nothing drawn
    s.terminal.size = {100, 30};
    // The flag tells the application of a change between reads; catchUpWithTerminal then lays out
    // and draws with no key queued.
    s.terminal.changed = true;
    s.app.catchUpWithTerminal();
    ASSERT_EQ(s.terminal.flushes.size(), 1u);
    EXPECT_EQ(s.terminal.flushes[0].size(), 30u);
    s.expectLaidOut({100, 30});
}
