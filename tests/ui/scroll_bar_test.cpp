/*
 * Exercises a scroll bar inserted into a small owner group: its drawing, its clamping and
 * broadcasts, its keys and its mouse handling. The owner stands at both ends of the bar's traffic,
 * logging the value at each change broadcast and supplying the events that follow a mouse press.
 * Each test builds its own owner and inserts the bars before using them, since colours, broadcasts
 * and further mouse events all come through it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tests/support/scripted_terminal.h"
#include "ui/group.h"
#include "ui/render.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"

namespace {

// An owner that records the bars' broadcasts and feeds mouse events from a script.
class Owner : public TGroup {
public:
    Owner() : TGroup(TRect(0, 0, 80, 25)) {}
    std::vector<int> changes;
    std::deque<TEvent> script;

    void handleEvent(TEvent& event) override {
        // The value is copied at the moment of the broadcast, so the list keeps the sequence of
        // values and not just the last one.
        if (event.what == evBroadcast && event.message.command == cmScrollBarChanged)
            changes.push_back(static_cast<TScrollBar*>(event.message.infoPtr)->value);
        TGroup::handleEvent(event);
    }
    void getEvent(TEvent& event) override {
        // An empty script yields a button release, so a loop that follows the mouse until release
        // ends instead of waiting forever.
        if (script.empty()) {
            event.what = evMouseUp;
            return;
        }
        event = script.front();
        script.pop_front();
    }
    const TPalette& getPalette() const override {
        // Static because a reference is returned. Entries 3 and 4 differ from the filler 0x07 and
        // from each other, so a colour check shows which entry was used.
        static const TPalette palette = [] {
            TPalette p(63, 0x07);
            p[3] = 0x13, p[4] = 0x14;
            return p;
        }();
        return palette;
    }
};

TEvent key(ushort code) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = code;
    return e;
}

// A mouse event with the left button held.
TEvent mouse(ushort what, int x, int y) { return ScriptedTerminal::mouse(what, x, y); }

// Reads screen cells from y0 up to but not including y1.
std::string column(const TScreenBuffer& screen, int x, int y0, int y1) {
    std::u32string s;
    for (int y = y0; y < y1; ++y) s += screen.at(x, y).ch;
    return toUtf8(s);
}

}  // namespace

TEST(ScrollBar, DrawsArrowsPageAndIndicatorOrTheEmptyBar) {
    Owner owner;
    auto* v = new TScrollBar(TRect(10, 0, 11, 8));
    auto* h = new TScrollBar(TRect(0, 10, 8, 11));
    owner.insert(v);
    owner.insert(h);
    auto screen = renderView(*v);
    EXPECT_EQ(column(screen, 10, 0, 8), "▲▓▓▓▓▓▓▼");
    // The row is UTF-8, so the prefix is measured in bytes: 8 cells of 3 bytes each make 24.
    EXPECT_EQ(screen.row(10).substr(0, std::string("◄▓▓▓▓▓▓►").size()), "◄▓▓▓▓▓▓►");
    EXPECT_EQ(screen.at(10, 0).attr, 0x14);  // arrows
    EXPECT_EQ(screen.at(10, 3).attr, 0x13);  // page area

    // The indicator moves over the 6 inner cells in proportion to the value.
    const std::pair<int, const char*> cases[] = {
        {0, "▲■▒▒▒▒▒▼"}, {50, "▲▒▒▒■▒▒▼"}, {100, "▲▒▒▒▒▒■▼"}, {25, "▲▒■▒▒▒▒▼"}};
    for (const auto& [value, expected] : cases) {
        // Six inner cells give five steps: 25 is 1.25 steps and lands on inner cell 2, while 50 is
        // 2.5 steps and rounds up to inner cell 4.
        v->setParams(value, 0, 100, 10, 1);
        EXPECT_EQ(column(renderView(*v), 10, 0, 8), expected) << value;
    }
    h->setParams(3, 0, 3, 1, 1);
    EXPECT_EQ(renderView(*h).row(10).substr(0, std::string("◄▒▒▒▒▒■►").size()), "◄▒▒▒▒▒■►");
}

TEST(ScrollBar, ClampsItsValueAndBroadcastsOnlyChanges) {
    Owner owner;
    auto* bar = new TScrollBar(TRect(0, 0, 1, 10));
    owner.insert(bar);
    bar->setParams(50, 0, 20, 5, 1);
    EXPECT_EQ(bar->value, 20);
    bar->setValue(-3);
    EXPECT_EQ(bar->value, 0);
    bar->setValue(0);
    bar->setRange(0, -5);  // an empty range holds only its minimum
    EXPECT_EQ(bar->maxVal, 0);
    // 50 is cut to 20 and -3 to 0, one broadcast each; setting 0 again and shrinking the range
    // around it add none.
    EXPECT_EQ(owner.changes, (std::vector<int>{20, 0}));
}

TEST(ScrollBar, KeysOfItsOwnDirection) {
    Owner owner;
    auto* v = new TScrollBar(TRect(0, 0, 1, 10));
    auto* h = new TScrollBar(TRect(2, 0, 12, 1));
    owner.insert(v);
    owner.insert(h);
    v->setParams(10, 0, 100, 7, 1);
    h->setParams(10, 0, 100, 7, 1);
    const std::tuple<TScrollBar*, ushort, int> cases[] = {
        {v, kbDown, 11}, {v, kbUp, 9},   {v, kbPgDn, 17},  {v, kbPgUp, 3},  {v, kbCtrlPgDn, 100}, {v, kbCtrlPgUp, 0},
        {v, kbLeft, 10}, {v, kbEnd, 10}, {h, kbRight, 11}, {h, kbLeft, 9},  {h, kbCtrlRight, 17}, {h, kbCtrlLeft, 3},
        {h, kbEnd, 100}, {h, kbHome, 0}, {h, kbDown, 10},  {h, kbPgDn, 10},
    };
    for (const auto& [bar, code, expected] : cases) {
        // Every case starts from 10, so an expected 10 means the key was ignored. That is why the
        // event must be cleared exactly when the expected value differs.
        bar->setValue(10);
        TEvent e = key(code);
        bar->handleEvent(e);
        EXPECT_EQ(bar->value, expected) << code;
        EXPECT_EQ(e.what == evNothing, expected != 10) << code;
    }
}

TEST(ScrollBar, MouseOnArrowsPagesAndIndicator) {
    Owner owner;
    auto* bar = new TScrollBar(TRect(5, 0, 6, 12));  // 10 inner cells
    owner.insert(bar);
    // Ten inner cells over 0 to 90 make 10 units a cell, so 50 puts the indicator at y 6. partAt
    // takes points relative to the bar, whereas the mouse events below use the owner's x of 5.
    bar->setParams(50, 0, 90, 9, 1);
    EXPECT_EQ(bar->partAt({0, 0}), sbUpArrow);
    EXPECT_EQ(bar->partAt({0, 11}), sbDownArrow);
    EXPECT_EQ(bar->partAt({0, 6}), sbIndicator);
    EXPECT_EQ(bar->partAt({0, 2}), sbPageUp);
    EXPECT_EQ(bar->partAt({0, 9}), sbPageDown);

    const std::pair<int, int> clicks[] = {{0, 49}, {11, 51}, {2, 41}, {9, 59}};
    for (const auto& [y, expected] : clicks) {
        bar->setValue(50);
        TEvent e = mouse(evMouseDown, 5, y);
        // The script is still empty here, so the release comes at once and each click makes a
        // single step: 1 on an arrow, 9 on a page area.
        bar->handleEvent(e);
        EXPECT_EQ(bar->value, expected) << y;
        EXPECT_EQ(e.what, evNothing);
    }

    // A held arrow repeats while the pointer stays on it.
    bar->setValue(50);
    // The press gives 51 and the two repeats on the arrow 52 and 53; the third, at y 5, is off the
    // arrow and adds nothing.
    owner.script = {mouse(evMouseAuto, 5, 11), mouse(evMouseAuto, 5, 11), mouse(evMouseAuto, 5, 5)};
    TEvent press = mouse(evMouseDown, 5, 11);
    bar->handleEvent(press);
    EXPECT_EQ(bar->value, 53);

    // Dragging the indicator to the last inner cell gives the maximum, to the first the minimum.
    bar->setValue(50);
    // The second move goes far past the end of the bar, and the value has to stay at 90.
    owner.script = {mouse(evMouseMove, 5, 10), mouse(evMouseMove, 5, 30)};
    press = mouse(evMouseDown, 5, 6);
    bar->handleEvent(press);
    EXPECT_EQ(bar->value, 90);
    owner.script = {mouse(evMouseMove, 5, 1)};
    // Continues from the previous drag: at 90 the indicator sits at y 10, which is where this
    // press must grab it.
    press = mouse(evMouseDown, 5, bar->partAt({0, 10}) == sbIndicator ? 10 : 11);
    bar->handleEvent(press);
    EXPECT_EQ(bar->value, 0);
}
