// The application draws a view again only where something may have changed it; Ctrl+L has the
// terminal send everything again without drawing anything, a new size has everything drawn. (The
// scripted terminal checks every screen flushed against one drawn whole.)
#include <gtest/gtest.h>

#include "tests/support/scripted_terminal.h"
#include "ui/tv.h"

namespace {
// A row of text that counts its draws; F5 changes it when it has the focus, F7 changes it unseen.
class TCounted : public TView {
public:
    TCounted(int row, char32_t mark) : TView(TRect(0, row, 20, row + 1)), mark(mark) { options |= ofSelectable; }
    int draws = 0;
    char32_t mark;
    int changes = 0;
    void draw(TDrawSurface& s) override {
        // Draws for the check of the scripted terminal are not the application's.
        if (&s.buffer() == &TProgram::application->screen()) ++draws;
        s.fill(0, 0, size.x, 1, mark, 0x1F);
        s.text(0, 0, fromUtf8(std::to_string(changes)), 0x1F);
    }
    void handleEvent(TEvent& event) override {
        TView::handleEvent(event);
        if (event.what != evKeyDown || event.keyDown.keyCode != kbF5 || owner->current != this) return;
        ++changes;
        clearEvent(event);
    }
};

struct Screen {
    ScriptedTerminal terminal;
    TApplication app{terminal, TProgInit{nullptr, nullptr, &TProgram::initDeskTop}};
    TCounted* top = new TCounted(3, U'a');
    TCounted* low = new TCounted(10, U'b');
    Screen() {
        app.insert(top);
        app.insert(low);  // has the focus
        terminal.failWhenOut = false;
    }
    // Hands the next key to the application as its loop does, the screen flushed before it is read.
    void key(ushort code) {
        terminal.press(code);
        TEvent e;
        app.getEvent(e);
        app.handleEvent(e);
    }
    std::pair<int, int> draws() const { return {top->draws, low->draws}; }
};
}  // namespace

TEST(Redraw, OnlyTheRowsOfAViewThatChangedAreDrawnAgain) {
    Screen s;
    s.key(kbF6);  // the first screen is drawn whole
    EXPECT_EQ(s.draws(), std::make_pair(1, 1));
    s.key(kbF6);  // taken by nobody: nothing changed, nothing drawn
    EXPECT_EQ(s.draws(), std::make_pair(1, 1));
    s.key(kbF5);  // taken by the lower view
    s.key(kbF6);
    EXPECT_EQ(s.draws(), std::make_pair(1, 2));
    EXPECT_EQ(s.terminal.flushes.back()[10].substr(0, 3), "1bb");
    EXPECT_EQ(s.terminal.flushes.back()[3].substr(0, 3), "0aa");
    s.top->select();  // a change of the focus in the application: all of it
    s.key(kbF6);
    EXPECT_EQ(s.draws(), std::make_pair(2, 3));
}

TEST(Redraw, CtrlLSendsEverythingAgainWithoutDrawingAndANewSizeDrawsEverything) {
    Screen s;
    s.key(kbF6);
    s.key(kbCtrlL);  // read, acted on, and the next key read after it
    EXPECT_EQ(s.terminal.repaints, 1);
    EXPECT_EQ(s.draws(), std::make_pair(1, 1));
    s.terminal.size = {100, 30};
    s.key(kbF6);
    EXPECT_EQ(s.draws(), std::make_pair(2, 2));
    EXPECT_EQ(s.terminal.flushes.back().size(), 30u);
}

TEST(Redraw, ADragDrawsTheWindowWhereItWasAndWhereItGoes) {
    ScriptedTerminal t;
    TApplication app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    auto* w = new TWindow(TRect(10, 5, 40, 12), "W", 0);
    TProgram::deskTop->insert(w);
    // Grabbed by its top line, dragged down and left, released; the screen after each move is checked.
    for (TEvent e : {ScriptedTerminal::mouse(evMouseDown, 20, 6), ScriptedTerminal::mouse(evMouseMove, 18, 12),
                     ScriptedTerminal::mouse(evMouseMove, 12, 4), ScriptedTerminal::mouse(evMouseUp, 12, 4, 0)})
        t.events.push_back(e);
    t.press(kbF6);
    TEvent e;
    do {
        app.getEvent(e);
        app.handleEvent(e);
    } while (!(e.what == evKeyDown && e.keyDown.keyCode == kbF6));
    EXPECT_EQ(w->getBounds(), TRect(2, 3, 32, 10));
}
