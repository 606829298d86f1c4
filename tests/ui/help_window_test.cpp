/*
 * Drives a THelpWindow on in-memory screens and checks the cells it draws, the references it
 * follows and how it scrolls, resizes and closes. Fixture inserts the window in a Screen, hands
 * events straight to handleEvent and renders afresh for each look, so no event loop runs. Dragging
 * does need a loop, which DrivenScreen feeds from its script; a modal run or a dialog behind needs
 * HelpApp over a ScriptedTerminal. Help text comes from shared fixture files or from singleTopic,
 * which encodes one in memory. The fixed cell positions assume a window of 50 by 18 at column 15,
 * row 3.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scripted_terminal.h"
#include "tests/support/shared_files.h"
#include "text/help_format.h"
#include "ui/button.h"
#include "ui/help_window.h"
#include "ui/input_line.h"
#include "ui/program.h"
#include "ui/render.h"
#include "ui/text.h"

namespace {

// The screen with the application palette, help colours included.
class Screen : public TGroup {
public:
    // The size decides where the window lands: (80 - 50) / 2 gives column 15, and (25 - 18) / 2
    // rounds down to row 3. A different screen size would shift the coordinates written into the
    // tests.
    Screen() : TGroup(TRect(0, 0, 80, 25)) {}
    const TPalette& getPalette() const override {
        // These eight entries come right after the standard ones, so their order matters. The
        // tests expect 0x3F for the active frame, 0x3A for the close icon, 0x13 for both bars,
        // 0x30 for text, 0x3E for a reference and 0x1E for the selected one.
        static const uchar help[] = {0x37, 0x3F, 0x3A, 0x13, 0x13, 0x30, 0x3E, 0x1E};
        // Static because the function returns a reference: the joined palette is built on the
        // first call and must outlive it.
        static const TPalette palette = TProgram::standardPalette(apColor) + TPalette(help, 8);
        return palette;
    }
};

// The application with the help colours, as the program's palette has them.
struct HelpApp : TApplication {
    using TApplication::TApplication;
    const TPalette& getPalette() const override {
        // Keep these bytes equal to the ones in Screen: the application tests look for the same
        // attributes, such as 0x3F on the help window's frame.
        static const uchar help[] = {0x37, 0x3F, 0x3A, 0x13, 0x13, 0x30, 0x3E, 0x1E};
        static const TPalette palette = TProgram::standardPalette(apColor) + TPalette(help, 8);
        return palette;
    }
};

// A screen whose mouse events come from a script, and then a release.
struct DrivenScreen : Screen {
    std::deque<TEvent> script;
    // A drag keeps asking its owner for events until the button is released. Once the script is
    // used up each further call answers with evMouseUp, so that such a loop ends instead of
    // waiting for ever.
    void getEvent(TEvent& event) override {
        event = TEvent{};
        event.what = evMouseUp;
        if (!script.empty()) {
            event = script.front();
            script.pop_front();
        }
    }
};

std::unique_ptr<THelpFile> fixture(const char* name) {
    // Binary mode keeps the bytes of the help file free of newline translation. The help file
    // takes the stream over, so the stream lives as long as its reader.
    return std::make_unique<THelpFile>(
        std::make_unique<std::ifstream>(sharedFile(std::string("fixtures/help/") + name), std::ios::binary));
}

// A help file with one verbatim paragraph under context 0 and the given references.
std::unique_ptr<THelpFile> singleTopic(const std::string& text, const std::vector<HelpCrossRef>& refs) {
    // The false marks the paragraph as one that is not wrapped, so line breaks in the text stay
    // where the test put them. The pair {0, 0} maps context 0 to the only topic, which has index
    // 0. A reference gives its target, then a byte offset into the text counted from 1, then a
    // length.
    const std::string file = helpformat::encode({{{{text, false}}, refs}}, {{0, 0}});
    return std::make_unique<THelpFile>(std::make_unique<std::istringstream>(file));
}

TEvent key(ushort code) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = code;
    return e;
}

// The 50 cells of the window's row `y` (window coordinates) as text.
std::string windowRow(const TScreenBuffer& screen, int y) { return screen.row(3 + y, 15, 65); }

std::u32string repeat(char32_t c, int n) { return std::u32string(n, c); }

std::u32string padded(const std::string& utf8, int width) {
    // Width is counted in code points, which is why the text leaves UTF-8 first: "é" is two bytes
    // but one cell. It holds only for characters one cell wide, and text longer than the width is
    // cut.
    std::u32string s = fromUtf8(utf8);
    s.resize(width, U' ');
    return s;
}

struct Fixture {
    Screen screen;
    THelpWindow* window;
    explicit Fixture(std::unique_ptr<THelpFile> file, int context = 0) {
        window = new THelpWindow(std::move(file), context);
        screen.insert(window);
    }
    // Renders on each call, so a test sees the effect of the last event but must keep the result
    // if it wants to compare states. Positions in it are those of the whole screen, not of the
    // window.
    TScreenBuffer draw() { return renderView(*window); }
    void press(ushort code) {
        TEvent e = key(code);
        window->handleEvent(e);
    }
    uchar attrAtText(int column, int line) { return draw().at(15 + 2 + column, 3 + 1 + line).attr; }
};

// A mouse event with the left button held.
TEvent mouse(ushort what, int x, int y) { return ScriptedTerminal::mouse(what, x, y); }

}  // namespace

TEST(HelpWindow, DrawsTheTopicInTheCentredFramedWindow) {
    SKIP_WITHOUT_SHARED_FILES();
    Fixture f(fixture("rich.utf8.hlp"));
    EXPECT_EQ(f.window->getBounds().a.x, 15);
    EXPECT_EQ(f.window->getBounds().a.y, 3);
    EXPECT_EQ(f.window->size.x, 50);
    EXPECT_EQ(f.window->size.y, 18);
    const TScreenBuffer screen = f.draw();

    // The pieces add up to the 50 cells of the row: 5 for the corner and close icon, 17, 6 for the
    // title, 17, and 5 for the zoom icon and corner.
    const std::u32string top = U"╔═[■]" + repeat(U'═', 17) + U" Help " + repeat(U'═', 17) + U"[↑]═╗";
    EXPECT_EQ(windowRow(screen, 0), toUtf8(top));

    std::ifstream expected(sharedFile("fixtures/help/rich.utf8.context0.txt"));
    std::string line;
    for (int y = 1; y <= 16; ++y) {
        // Once the expected file has run out, the remaining rows must be blank.
        if (!std::getline(expected, line)) line.clear();
        // The bar has arrows at its two ends and the plain pattern between them, with no thumb,
        // since this topic fits in the 16 rows.
        const char32_t bar = y == 1 ? U'▲' : y == 16 ? U'▼' : U'▓';
        EXPECT_EQ(windowRow(screen, y), toUtf8(U"║ " + padded(line, 46) + U" " + bar)) << y;
    }
    // The long verbatim line can be scrolled to sideways.
    EXPECT_EQ(windowRow(screen, 17), toUtf8(U"└─◄■" + repeat(U'▒', 43) + U"►─┘"));

    EXPECT_EQ(screen.at(15, 3).attr, 0x3F);   // active frame
    EXPECT_EQ(screen.at(18, 3).attr, 0x3A);   // close icon
    EXPECT_EQ(screen.at(16, 4).attr, 0x3F);   // blank column beside the text
    EXPECT_EQ(screen.at(17, 4).attr, 0x30);   // text
    EXPECT_EQ(screen.at(64, 5).attr, 0x13);   // vertical bar
    EXPECT_EQ(screen.at(30, 20).attr, 0x13);  // horizontal bar
    // The name has 11 letters, so it fills columns 17 to 27, and column 28 must be back to the
    // plain text colour.
    EXPECT_EQ(f.attrAtText(17, 3), 0x1E);     // "Beállítások", selected
    EXPECT_EQ(f.attrAtText(27, 3), 0x1E);
    EXPECT_EQ(f.attrAtText(28, 3), 0x30);
    EXPECT_EQ(f.attrAtText(34, 3), 0x3E);  // "Névjegy"
}

TEST(HelpWindow, TabSelectsReferencesAndEnterFollowsThem) {
    SKIP_WITHOUT_SHARED_FILES();
    Fixture f(fixture("rich.utf8.hlp"));
    // The first reference is selected from the start. The topic has two, which is why a second Tab
    // comes round to 0 and Shift+Tab from 0 goes to 1.
    EXPECT_EQ(f.window->viewer->selected(), 0);
    f.press(kbTab);
    EXPECT_EQ(f.window->viewer->selected(), 1);
    EXPECT_EQ(f.attrAtText(17, 3), 0x3E);
    EXPECT_EQ(f.attrAtText(34, 3), 0x1E);
    f.press(kbTab);  // wraps round
    EXPECT_EQ(f.window->viewer->selected(), 0);
    f.press(kbShiftTab);
    EXPECT_EQ(f.window->viewer->selected(), 1);
    f.press(kbEnter);
    // The first text row shows which topic is open. The new topic starts again with its first
    // reference selected, though number 1 was selected in the topic just left.
    EXPECT_EQ(windowRow(f.draw(), 1), toUtf8(U"║ " + padded(" Névjegy", 46) + U" ▲"));
    EXPECT_EQ(f.window->viewer->selected(), 0);
    // The About topic's second reference leads back to the contents.
    f.press(kbTab);
    f.press(kbEnter);
    EXPECT_EQ(windowRow(f.draw(), 1), toUtf8(U"║ " + padded(" Tartalomjegyzék", 46) + U" ▲"));
}

TEST(HelpWindow, ClickOnAReferenceFollowsIt) {
    SKIP_WITHOUT_SHARED_FILES();
    Fixture f(fixture("rich.utf8.hlp"));
    TEvent e;
    e.what = evMouseDown;
    e.mouse.buttons = mbLeftButton;
    e.mouse.where = {15 + 2 + 2, 3 + 1 + 3};  // plain text: nothing happens
    f.window->handleEvent(e);
    EXPECT_EQ(f.window->viewer->topic().getLine(0), " Tartalomjegyzék");
    // Set again because handling an event may clear it, and the second click reuses the same
    // object. Column 20 falls within the reference's columns 17 to 27.
    e.what = evMouseDown;
    e.mouse.where = {15 + 2 + 20, 3 + 1 + 3};  // inside "Beállítások"
    f.window->handleEvent(e);
    EXPECT_EQ(f.window->viewer->topic().getLine(0), " Beállítások");
}

TEST(HelpWindow, ScrollsWithKeysAndBringsTheSelectionIntoView) {
    SKIP_WITHOUT_SHARED_FILES();
    std::string text;
    int last = 0;
    for (int i = 0; i < 40; ++i) {
        if (i == 35) last = int(text.size()) + 1;
        text += " Sor " + std::to_string(i) + "\n";
    }
    Fixture f(singleTopic(text, {{0, 2, 3}, {0, last + 1, 3}}));
    auto& viewer = *f.window->viewer;
    f.press(kbDown);
    EXPECT_EQ(viewer.delta.y, 1);
    f.press(kbPgDn);
    // A page is 15 lines, one less than the 16 shown, so that one line stays in view: 1 + 15 = 16.
    EXPECT_EQ(viewer.delta.y, 16);
    f.press(kbCtrlPgDn);
    EXPECT_EQ(viewer.delta.y, 24);  // 40 lines, 16 shown
    EXPECT_EQ(windowRow(f.draw(), 16), toUtf8(U"║ " + padded(" Sor 39", 46) + U" ▼"));
    f.press(kbCtrlPgUp);
    EXPECT_EQ(viewer.delta.y, 0);
    f.press(kbTab);
    EXPECT_EQ(viewer.delta.y, 20);  // line 35 is the last row shown
    f.press(kbTab);
    EXPECT_EQ(viewer.delta.y, 0);

    Fixture wide(fixture("rich.utf8.hlp"));
    wide.press(kbRight);
    EXPECT_EQ(wide.window->viewer->delta.x, 1);
    // Scrolled by one column, the line loses its leading blank. The furthest position, checked
    // next, is the longest line less the 46 columns shown.
    EXPECT_EQ(windowRow(wide.draw(), 1), toUtf8(U"║ " + padded("Tartalomjegyzék", 46) + U" ▲"));
    wide.press(kbEnd);
    EXPECT_EQ(wide.window->viewer->delta.x, wide.window->viewer->topic().maxLineLength() - 46);
    wide.press(kbDown);  // nothing to scroll down
    EXPECT_EQ(wide.window->viewer->delta.y, 0);
}

TEST(HelpWindow, EscEndsTheModalWindow) {
    SKIP_WITHOUT_SHARED_FILES();
    Fixture f(fixture("rich.utf8.hlp"));
    // No modal loop runs here, so the flag is set by hand; Esc then leaves its command in
    // endState, where such a loop would find it.
    f.window->setState(sfModal, true);
    f.press(kbEsc);
    EXPECT_EQ(f.window->endState, cmClose);
}

TEST(HelpWindow, UnreadableTopicShowsTheMissingText) {
    SKIP_WITHOUT_SHARED_FILES();
    // Two ways to fail must look alike: a stream that is no help file, and context 5 of a good
    // file. With no references the selection is -1, and both Enter and Tab must leave it so.
    for (int context : {0, 5}) {
        Fixture f(context == 0 ? std::make_unique<THelpFile>(std::make_unique<std::istringstream>("garbage"))
                               : fixture("rich.utf8.hlp"),
                  context);
        const TScreenBuffer screen = f.draw();
        EXPECT_EQ(windowRow(screen, 1), toUtf8(U"║ " + padded("", 46) + U" ▲"));
        EXPECT_EQ(windowRow(screen, 2), toUtf8(U"║ " + padded(" No help available in this context.", 46) + U" ▓"));
        EXPECT_EQ(f.window->viewer->selected(), -1);
        f.press(kbEnter);  // no reference: nothing happens
        f.press(kbTab);
        EXPECT_EQ(f.window->viewer->selected(), -1);
    }
}

TEST(HelpWindow, ResizingAndZoomingRewrapTheText) {
    SKIP_WITHOUT_SHARED_FILES();
    Fixture f(fixture("rich.utf8.hlp"));
    auto& viewer = *f.window->viewer;
    f.press(kbCtrlPgDn);  // any position; it must stay valid
    f.window->resize({30, 10});
    // The text loses 4 columns and 2 rows to the frame and margins: 30 - 4 = 26 and 10 - 2 = 8.
    // The bars lie on the frame itself, on its last column and its last row.
    EXPECT_EQ(viewer.size.x, 26);
    EXPECT_EQ(viewer.size.y, 8);
    EXPECT_EQ(viewer.topic().width(), 26);
    EXPECT_EQ(f.window->vScrollBar->getBounds(), TRect(29, 1, 30, 9));
    EXPECT_EQ(f.window->hScrollBar->getBounds(), TRect(2, 9, 28, 10));
    EXPECT_EQ(f.window->vScrollBar->maxVal, viewer.topic().numLines() - 8);
    EXPECT_EQ(viewer.topic().getLine(3), "Válasszon témát:");
    EXPECT_EQ(viewer.delta.y, 0);

    f.window->resize({5, 2});  // never below a usable size
    EXPECT_EQ(f.window->size, (TPoint{16, 6}));

    // Back to the first size before zooming, because the second zoom returns to the bounds held
    // before the first one, and these must match the fixed columns that windowRow reads.
    f.window->resize({50, 18});
    f.window->zoom();
    EXPECT_EQ(f.window->getBounds(), TRect(0, 0, 80, 25));
    EXPECT_EQ(viewer.topic().width(), 76);
    EXPECT_EQ(f.draw().row(0, 75, 78), "[↕]");  // the zoomed window's icon
    f.window->zoom();
    EXPECT_EQ(f.window->getBounds(), TRect(15, 3, 65, 21));
    EXPECT_EQ(viewer.topic().width(), 46);
    // Starts at the first bracket, which leaves out the two frame characters before the close
    // icon. The position is in bytes, which fits since substr counts bytes too.
    EXPECT_EQ(windowRow(f.draw(), 0).substr(windowRow(f.draw(), 0).find("[")),
              "[■]═════════════════ Help ═════════════════[↑]═╗");
}

// The three characters take 9 bytes and the blank one more, so "abc" starts at byte 11 counted
// from 1, yet at cell 6 + 1 = 7. Byte offsets and cells must not be mixed up.
TEST(HelpWindow, WideCharactersTakeTwoCellsAndAreNeverCutInHalf) {
    // 日本語 is six cells; scrolled by one, the half of 日 left is a blank.
    Fixture f(singleTopic("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc ", {{0, 11, 3}}));
    // Compares only the beginning of the row, in bytes, so the blanks that follow the text play no
    // part.
    auto starts = [&](const std::string& prefix) { return windowRow(f.draw(), 1).substr(0, prefix.size()) == prefix; };
    EXPECT_TRUE(starts("║ 日本語 abc ")) << windowRow(f.draw(), 1);
    EXPECT_EQ(f.attrAtText(7, 0), 0x1E);  // the reference "abc" from cell 7 on
    EXPECT_EQ(f.attrAtText(9, 0), 0x1E);
    EXPECT_EQ(f.attrAtText(10, 0), 0x30);
    f.window->viewer->delta.x = 1;
    EXPECT_TRUE(starts("║  本語 abc ")) << windowRow(f.draw(), 1);
    // Cell 7 less the one column scrolled: the highlight moves along with the text.
    EXPECT_EQ(f.attrAtText(6, 0), 0x1E);
}

TEST(HelpWindow, TheDialogBehindKeepsItsLookWhileItIsOpenAndAfter) {
    SKIP_WITHOUT_SHARED_FILES();
    ScriptedTerminal t;
    HelpApp app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    // A dialog over the whole desktop, so that the help window lies over it everywhere it is.
    auto* d = new TDialog(TRect(0, 0, 80, 23), "Dialog");
    // In Turbo Vision a frame draws its zoom icon and resize corner only while it is active, so
    // with these flags a dialog that lost its active look would show it.
    d->flags |= wfGrow | wfZoom;
    auto* line = new TInputLine(TRect(2, 2, 30, 3), 20);
    d->insert(line);
    d->insert(new TButton(TRect(2, 20, 12, 22), "O~K~", cmOK, bfDefault));
    d->insert(new TButton(TRect(66, 20, 76, 22), "~N~o", cmNo, bfNormal));
    TProgram::deskTop->insert(d);
    d->select();
    line->setText(U"kijelölt");
    app.redraw();
    const TScreenBuffer before = app.screen();
    auto* help = new THelpWindow(fixture("rich.utf8.hlp"), 0);
    // The key must be queued first, for execView returns only after the window has closed. The
    // help window is still the caller's to destroy afterwards.
    t.press(kbEsc);
    app.execView(help);
    TObject::destroy(help);
    ASSERT_EQ(t.screens.size(), 1u);
    const TScreenBuffer& open = t.screens[0];
    // The window's right and bottom edges, 65 and 21, each moved out by the shadow: two columns
    // and one row. Cells within this rectangle are not compared.
    TRect covered(15, 3, 67, 22);  // the window and its shadow
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (covered.contains({x, y})) continue;
            EXPECT_EQ(open.at(x, y), before.at(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(open.at(15, 3).ch, U'╔');
    EXPECT_EQ(open.at(15, 3).attr, 0x3F);
    EXPECT_FALSE(open.cursorVisible);
    // The help window is gone by now, so each cell must be back to what it was, and the text
    // cursor, hidden while help was open, must return to its place.
    app.redraw();
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) EXPECT_EQ(app.screen().at(x, y), before.at(x, y)) << x << "," << y;
    EXPECT_EQ(app.screen().cursorVisible, before.cursorVisible);
    EXPECT_EQ(app.screen().cursor, before.cursor);
    TObject::destroy(d);
}

TEST(HelpWindow, DraggingTheCornerAndClickingTheZoomIcon) {
    SKIP_WITHOUT_SHARED_FILES();
    DrivenScreen screen;
    auto* window = new THelpWindow(fixture("rich.utf8.hlp"), 0);
    screen.insert(window);
    // The corner follows the last position, 54, 15, giving a width of 54 - 15 + 1 = 40 and a
    // height of 15 - 3 + 1 = 13. Less 4 columns, the text is wrapped to 36.
    screen.script = {mouse(evMouseMove, 70, 22), mouse(evMouseMove, 54, 15)};
    TEvent press = mouse(evMouseDown, 64, 20);  // the bottom right corner
    window->handleEvent(press);
    EXPECT_EQ(window->getBounds(), TRect(15, 3, 55, 16));
    EXPECT_EQ(window->viewer->topic().width(), 36);

    press = mouse(evMouseDown, 15 + 40 - 4, 3);  // the zoom icon of the 40 wide window
    window->handleEvent(press);
    EXPECT_EQ(window->getBounds(), TRect(0, 0, 80, 25));
}

TEST(HelpWindow, TheLabelOfTheControlBehindIsNotLitWhileTheHelpIsInFront) {
    SKIP_WITHOUT_SHARED_FILES();
    ScriptedTerminal t;
    HelpApp app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    auto* d = new TDialog(TRect(0, 0, 80, 23), "Dialog");
    auto* line = new TInputLine(TRect(3, 3, 30, 4), 20);
    d->insert(line);
    d->insert(new TLabel(TRect(2, 2, 15, 3), "~F~ile név:", line));
    TProgram::deskTop->insert(d);
    d->select();
    app.redraw();
    // The desktop begins one row below the top of the screen, so the label at row 2 of the dialog
    // is on screen row 3. Its text starts one cell in, which puts the hot letter in column 3.
    EXPECT_EQ(app.screen().at(4, 3).attr, 0x7F);  // lit: its field has the focus
    auto* help = new THelpWindow(fixture("rich.utf8.hlp"), 0);
    t.press(kbEsc);
    app.execView(help);
    TObject::destroy(help);
    const TScreenBuffer& open = t.screens[0];
    EXPECT_EQ(open.at(3, 3).attr, 0x7E);  // the hot letter
    // The rest of the label, up to its right edge, must have the unlit colour while help is open.
    for (int x = 4; x < 15; ++x) EXPECT_EQ(open.at(x, 3).attr, 0x70) << x;
    EXPECT_EQ(open.at(4, 4).attr, 0x1F);  // the field itself keeps its focused look
    app.redraw();
    EXPECT_EQ(app.screen().at(4, 3).attr, 0x7F);
    TObject::destroy(d);
}

TEST(HelpWindow, TheWheelScrollsTheTextAndTheTitleDragsTheWindow) {
    SKIP_WITHOUT_SHARED_FILES();
    DrivenScreen screen;
    std::string text;
    for (int i = 0; i < 40; ++i) text += " Sor " + std::to_string(i) + "\n";
    auto* window = new THelpWindow(singleTopic(text, {}), 0);
    screen.insert(window);
    auto turn = [&](TPoint where, uchar direction) {
        TEvent wheel;
        wheel.what = evMouseWheel;
        wheel.mouse.where = where;
        wheel.mouse.wheel = direction;
        window->handleEvent(wheel);
    };
    // Leaves room to scroll by more than one turn of the wheel; on a shorter text the first turn
    // would stop early and the count below would be wrong.
    ASSERT_GT(window->viewer->topic().numLines(), 16 + wheelLines);
    turn({30, 10}, mwDown);
    EXPECT_EQ(window->viewer->delta.y, wheelLines);
    EXPECT_EQ(window->vScrollBar->value, wheelLines);
    turn({64, 10}, mwDown);  // over the scroll bar
    EXPECT_EQ(window->viewer->delta.y, 2 * wheelLines);
    // One turn up more than there were down, so the last must stop at the top instead of going
    // below 0.
    for (int i = 0; i < 3; ++i) turn({30, 10}, mwUp);
    EXPECT_EQ(window->viewer->delta.y, 0);
    // A press on the title and moves with the button held drag it.
    screen.script = {mouse(evMouseMove, 35, 6), mouse(evMouseMove, 25, 8)};
    TEvent press = mouse(evMouseDown, 30, 3);
    window->handleEvent(press);
    // The title was held 15 columns from the window's left edge, a distance kept during the drag:
    // 25 - 15 = 10. The bottom edge, 26, shows that the window may go past the end of the 25 rows.
    EXPECT_EQ(window->getBounds(), TRect(10, 8, 60, 26));
}
