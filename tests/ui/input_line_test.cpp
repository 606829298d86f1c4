// The input line's keys, drawing and mouse, without a terminal.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scripted_terminal.h"
#include "ui/render.h"
#include "ui/tv.h"

namespace {
// Sends scripted key and mouse events to a TInputLine and checks its text, cursor, selection and
// drawn row. The key and drawing tests use a Field, whose dialog passes events on to the line; a
// handler marks an event as taken by turning it into evNothing, which tells used keys from refused
// ones. The mouse test needs an application, because the line reads the moves and the release from
// the terminal while it handles the press, so they have to be queued first.
TEvent key(ushort code) { return ScriptedTerminal::key(code); }
TEvent shifted(ushort code) { return ScriptedTerminal::key(code, 0, kbShift); }
TEvent ch(char32_t c) { return ScriptedTerminal::character(c); }

// A focused field in a dialog: its text starts all selected, as on taking the focus.
struct Field {
    TDialog dialog{TRect(0, 0, 30, 5), ""};
    TInputLine* line;
    // maxLen counts one more than the characters the field holds: with 4 it is full at "abc". The
    // width is in cells, so the default 12 covers the dialog's columns 2 to 13.
    Field(std::u32string_view text, int maxLen = 20, int width = 12) {
        line = new TInputLine(TRect(2, 2, 2 + width, 3), maxLen);
        dialog.insert(line);
        line->setText(text);
    }
    // True when every event was the field's.
    bool feed(const std::vector<TEvent>& events) {
        // An unused event does not stop the rest, so the field reaches its final state whatever
        // the result. An empty list gives true.
        bool used = true;
        for (TEvent e : events) {
            dialog.handleEvent(e);
            used = used && e.what == evNothing;
        }
        return used;
    }
};
}  // namespace

TEST(InputLine, Keys) {
    struct Case {
        const char* name;
        std::u32string_view text;
        std::vector<TEvent> keys;
        std::u32string_view data;
        // Positions count code points, not cells or bytes. The selection runs from selStart up to
        // but not including selEnd, and 0, 0 stands for none.
        int cursor, selStart, selEnd;
        int maxLen = 20;
    };
    // The text starts wholly selected, so cases about a single character press Home or End first.
    // Shift+Right twice from 0 selects 0 to 2, and Shift+Left brings that back to 0 to 1. In "one
    // two  three" Ctrl+Right goes from 0 to 4, then over both blanks to 9. In the mark case the
    // second Right steps from 1 to 3, over e and U+0301 together, so the typed bar lands at 3 and
    // leaves the cursor at 4.
    const Case cases[] = {
        {"the first character replaces the selected text", U"abc", {ch(U'x')}, U"x", 1, 0, 0},
        {"a cursor key drops the selection and keeps the text", U"abc", {key(kbLeft)}, U"abc", 2, 0, 0},
        {"Shift+Left shrinks the whole selection from its end", U"abc", {shifted(kbLeft)}, U"abc", 2, 0, 2},
        {"Shift+Home selects back to the start", U"abcd", {key(kbEnd), key(kbLeft), shifted(kbHome)}, U"abcd", 0, 0, 3},
        {"Shift+Right and back again",
         U"abcd",
         {key(kbHome), shifted(kbRight), shifted(kbRight), shifted(kbLeft)},
         U"abcd",
         1,
         0,
         1},
        {"Shift+End from the middle", U"abcd", {key(kbHome), key(kbRight), shifted(kbEnd)}, U"abcd", 4, 1, 4},
        {"typing replaces the selection",
         U"abcd",
         {key(kbHome), shifted(kbRight), shifted(kbRight), ch(U'x')},
         U"xcd",
         1,
         0,
         0},
        {"Del deletes the selection",
         U"abcd",
         {key(kbEnd), shifted(kbLeft), shifted(kbLeft), key(kbDel)},
         U"ab",
         2,
         0,
         0},
        {"Backspace deletes the selection", U"abcd", {key(kbHome), shifted(kbRight), key(kbBack)}, U"bcd", 0, 0, 0},
        {"Backspace deletes the character before the cursor", U"abc", {key(kbEnd), key(kbBack)}, U"ab", 2, 0, 0},
        {"Del deletes the character under the cursor", U"abc", {key(kbHome), key(kbDel)}, U"bc", 0, 0, 0},
        {"Home and End", U"abc", {key(kbHome), ch(U'<'), key(kbEnd), ch(U'>')}, U"<abc>", 5, 0, 0},
        {"Ins overwrites", U"abc", {key(kbHome), key(kbIns), ch(U'x'), ch(U'y')}, U"xyc", 2, 0, 0},
        {"overwriting at the end adds", U"ab", {key(kbEnd), key(kbIns), ch(U'x')}, U"abx", 3, 0, 0},
        {"a second Ins inserts again", U"ab", {key(kbHome), key(kbIns), key(kbIns), ch(U'x')}, U"xab", 1, 0, 0},
        {"Ctrl+Right jumps past the word and its blanks",
         U"one two  three",
         {key(kbHome), key(kbCtrlRight), key(kbCtrlRight)},
         U"one two  three",
         9,
         0,
         0},
        {"Ctrl+Right at the last word goes to the end",
         U"one two",
         {key(kbHome), key(kbCtrlRight), key(kbCtrlRight)},
         U"one two",
         7,
         0,
         0},
        {"Ctrl+Left jumps to the start of the word",
         U"one two  three",
         {key(kbEnd), key(kbCtrlLeft), key(kbCtrlLeft)},
         U"one two  three",
         4,
         0,
         0},
        {"Shift+Ctrl+Left selects the word before", U"one two", {key(kbEnd), shifted(kbCtrlLeft)}, U"one two", 4, 4, 7},
        {"Ctrl+Y clears the line", U"abc", {key(kbHome), key(kbCtrlY)}, U"", 0, 0, 0},
        {"a full field takes no more", U"abc", {key(kbEnd), ch(U'x')}, U"abc", 3, 0, 0, 4},
        {"a full field still overwrites", U"abc", {key(kbEnd), key(kbLeft), key(kbIns), ch(U'x')}, U"abx", 3, 0, 0, 4},
        {"a mark moves with its character",
         U"ae\u0301b",
         {key(kbHome), key(kbRight), key(kbRight), ch(U'|')},
         U"ae\u0301|b",
         4,
         0,
         0},
        {"Backspace takes a character with its mark",
         U"ae\u0301b",
         {key(kbEnd), key(kbLeft), key(kbBack)},
         U"ab",
         1,
         0,
         0},
        {"Del takes a character with its mark", U"e\u0301x", {key(kbHome), key(kbDel)}, U"x", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Field f(c.text, c.maxLen);
        // A character that a full field refuses must still be taken, or feed would return false
        // here.
        EXPECT_TRUE(f.feed(c.keys)) << c.name;
        EXPECT_EQ(toUtf8(f.line->data), toUtf8(c.data)) << c.name;
        EXPECT_EQ(f.line->curPos, c.cursor) << c.name;
        EXPECT_EQ(f.line->selStart, c.selStart) << c.name;
        EXPECT_EQ(f.line->selEnd, c.selEnd) << c.name;
    }
}

TEST(InputLine, KeysItLeavesToTheDialog) {
    // Alt letters, the dialog's keys, function keys and a letter the data block's code page lacks.
    for (TEvent e : {ScriptedTerminal::key(kbAltK), ScriptedTerminal::key('x', U'x', kbAltShift), key(kbEnter),
                     key(kbTab), key(kbEsc), key(kbF2), ch(U'ő')}) {
        Field f(U"abc");
        // The event goes to the line directly, because on the way through the dialog a key such as
        // Tab could be taken by the dialog and look like the field's.
        f.line->handleEvent(e);
        EXPECT_EQ(e.what, evKeyDown) << e.keyDown.keyCode;
        EXPECT_EQ(toUtf8(f.line->data), "abc");
    }
}

TEST(InputLine, OverwriteShowsABlockCursor) {
    Field f(U"abc");
    renderView(f.dialog);
    EXPECT_FALSE(f.line->getState(sfCursorIns));
    f.feed({key(kbIns)});
    renderView(f.dialog);
    EXPECT_TRUE(f.line->getState(sfCursorIns));
}

TEST(InputLine, ScrollsAndPlacesTheCursorByCells) {
    // Eight cells wide: six for the text between the scroll arrows' columns.
    Field f(U"日本語abc", 20, 8);
    struct Step {
        std::vector<TEvent> keys;
        const char* shown;
        int cursorColumn;
    };
    // The steps run on one field, each from where the last left it. The text is nine cells wide.
    // With the cursor at its end the first two characters, four cells, are scrolled out: 9 - 4 + 1
    // gives column 6. From Home, three steps over wide characters reach column 7, and the fourth,
    // past a, scrolls 日 out: 7 - 2 + 1 is 6.
    const Step steps[] = {
        {{}, "◄語abc  ", 6},
        {{key(kbHome)}, " 日本語►", 1},
        {{key(kbRight), key(kbRight), key(kbRight)}, " 日本語►", 7},  // the cursor may stand on the arrow
        {{key(kbRight)}, "◄本語ab►", 6},
    };
    for (const Step& s : steps) {
        f.feed(s.keys);
        TScreenBuffer b = renderView(f.dialog);
        EXPECT_EQ(b.row(2, 2, 10), s.shown) << s.shown;
        EXPECT_EQ(f.line->cursor.x, s.cursorColumn) << s.shown;
    }
}

TEST(InputLine, MousePlacesTheCursorDragsASelectionAndDoubleClickSelectsAll) {
    ScriptedTerminal t;
    TApplication app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    auto* d = new TDialog(TRect(0, 0, 30, 5), "");
    auto* line = new TInputLine(TRect(2, 2, 20, 3), 30);
    d->insert(line);
    TProgram::deskTop->insert(d);
    d->select();
    line->setText(U"ab日本cd");
    // Column 0 of the field belongs to its left arrow, so a is at column 1, b at 2, 日 at 3 and 4,
    // 本 at 5 and 6, c at 7 and d at 8.
    TPoint field = line->makeGlobal({0, 0});
    auto mouse = [&](ushort what, int column, bool doubleClick = false) {
        TEvent e = ScriptedTerminal::mouse(what, field.x + column, field.y, what == evMouseUp ? 0 : mbLeftButton);
        e.mouse.doubleClick = doubleClick;
        return e;
    };
    // A click on the second half of 日 puts the cursor before it.
    t.events = {mouse(evMouseUp, 4)};
    TEvent press = mouse(evMouseDown, 4);
    d->handleEvent(press);
    EXPECT_EQ(line->curPos, 2);
    EXPECT_EQ(line->selStart, line->selEnd);
    // A drag from after b to past the end selects from there.
    t.events = {mouse(evMouseMove, 6), mouse(evMouseMove, 15), mouse(evMouseUp, 15)};
    // Column 3 is where 日 begins, so the selection is anchored at position 2. Column 15 lies
    // beyond d, and the cursor stops at the text's length, 6.
    press = mouse(evMouseDown, 3);
    d->handleEvent(press);
    EXPECT_EQ(line->selStart, 2);
    EXPECT_EQ(line->selEnd, 6);
    EXPECT_EQ(line->curPos, 6);
    t.events = {mouse(evMouseUp, 1)};
    press = mouse(evMouseDown, 1, true);
    d->handleEvent(press);
    EXPECT_EQ(line->selStart, 0);
    EXPECT_EQ(line->selEnd, 6);
    TObject::destroy(d);
}
