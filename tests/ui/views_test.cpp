// Each kind of view drawn into a screen buffer and read back as text and attributes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/scripted_terminal.h"
#include "ui/render.h"
#include "ui/tv.h"

namespace {
// Gives the cells from x0 up to, but not including, x1 of row y. Trailing blanks stay in, so an
// expected row must be exactly x1 - x0 characters wide.
std::string rowOf(const TScreenBuffer& b, int y, int x0, int x1) { return b.row(y, x0, x1); }

// A dialog sitting in a desktop of the usual size, drawn with the colour palette.
struct Screen {
    // The order of these two members matters: app is built from terminal, and members are
    // destroyed in reverse order, so the terminal outlives the application.
    ScriptedTerminal terminal;
    // The desktop begins one row below the top of the screen, so a dialog inserted in it at y = 0
    // is read back from row 1.
    TApplication app{terminal, TProgInit{nullptr, nullptr, &TProgram::initDeskTop}};
    TScreenBuffer draw() {
        app.redraw();
        return app.screen();
    }
};
}  // namespace

TEST(Frame, ActiveDialogHasDoubleLineTitleCloseIconAndShadow) {
    TDialog d(TRect(0, 0, 40, 9), "Error");
    TScreenBuffer b = renderView(d);
    // The title is centred on the whole width, close icon or not: "Error" starts at column (40 -
    // 5) / 2 = 17, with one blank at each side.
    EXPECT_EQ(rowOf(b, 0, 0, 40), "╔═[■]═══════════ Error ════════════════╗");
    EXPECT_EQ(rowOf(b, 8, 0, 40), "╚══════════════════════════════════════╝");
    EXPECT_EQ(b.at(0, 0).attr, 0x7F);
    EXPECT_EQ(b.at(3, 0).attr, 0x7A);  // the close icon's symbol
    EXPECT_EQ(b.at(5, 4).attr, 0x7F);  // the interior takes the active frame colour
    // Shadow: two columns right, one row down, characters kept.
    EXPECT_EQ(b.at(40, 1).attr, 0x08);
    EXPECT_EQ(b.at(41, 8).attr, 0x08);
    EXPECT_EQ(b.at(2, 9).attr, 0x08);
    // The shadow's lower edge starts two columns in, so columns 0 and 1 of row 9 stay as they
    // were; its right edge starts one row down, so row 0 beside the box does too.
    EXPECT_NE(b.at(1, 9).attr, 0x08);
    EXPECT_NE(b.at(40, 0).attr, 0x08);
}

TEST(Frame, DialogWithoutFlagsShowsNoCloseIconAndCutsLongTitles) {
    TDialog d(TRect(0, 0, 20, 5), "A title far too long here");
    d.flags = 0;
    TScreenBuffer b = renderView(d);
    // Ten characters of the title are left: the 20 columns less the two corners, three line pieces
    // at each side and a blank at each side of the text.
    EXPECT_EQ(rowOf(b, 0, 0, 20), "╔═══ A title fa ═══╗");
}

TEST(Frame, PassiveFrameIsSingleLine) {
    Screen s;
    auto* first = new TDialog(TRect(0, 0, 20, 5), "One");
    auto* second = new TDialog(TRect(30, 0, 50, 5), "Two");
    TProgram::deskTop->insert(first);
    // Inserting the second dialog makes it the active one, which leaves the first with the passive
    // frame. Both lie on the same screen row, so one drawing shows the two styles.
    TProgram::deskTop->insert(second);
    TScreenBuffer b = s.draw();
    EXPECT_EQ(rowOf(b, 1, 0, 20), "┌────── One ───────┐");
    EXPECT_EQ(b.at(0, 1).attr, 0x70);
    EXPECT_EQ(rowOf(b, 1, 30, 50), "╔═[■]══ Two ═══════╗");
}

TEST(Button, FaceShadowAndColoursFollowDefaultAndFocus) {
    TDialog d(TRect(0, 0, 40, 6), "");
    auto* ok = new TButton(TRect(2, 2, 12, 4), "O~K~", cmOK, bfDefault);
    auto* other = new TButton(TRect(14, 2, 26, 4), "Cancel", cmCancel, bfNormal);
    auto* line = new TInputLine(TRect(28, 2, 36, 3), 5);
    d.insert(ok);
    d.insert(other);
    d.insert(line);
    d.setCurrent(line);  // not a button: the bfDefault one is the default
    TScreenBuffer b = renderView(d);
    // The rectangle is 10 columns wide but the face only 8, columns 3 to 10. Column 2 has the
    // shadow colour, and the half blocks in column 11 and in the row below draw the shadow's edge.
    EXPECT_EQ(rowOf(b, 2, 2, 12), "    OK   ▄");
    EXPECT_EQ(rowOf(b, 3, 2, 12), "  ▀▀▀▀▀▀▀▀");
    EXPECT_EQ(b.at(3, 2).attr, 0x2B);   // default face
    EXPECT_EQ(b.at(7, 2).attr, 0x2E);   // hot letter K
    EXPECT_EQ(b.at(15, 2).attr, 0x20);  // normal face
    EXPECT_EQ(b.at(2, 2).attr, 0x70);   // shadow colour
    d.setCurrent(other);                // a focused button takes over as the default
    b = renderView(d);
    EXPECT_EQ(b.at(15, 2).attr, 0x2F);
    EXPECT_EQ(b.at(3, 2).attr, 0x20);
    EXPECT_TRUE(other->isDefaultNow());
    EXPECT_FALSE(ok->isDefaultNow());
}

TEST(Button, AKeyShowsItPushedInOnATimerThenItActsAndWhatWasTypedMeanwhileActsAfterIt) {
    Screen s;
    // The input line has the focus, so Enter reaches the OK button only as the default. The letter
    // and F5 are queued behind it and must neither reach the line nor get lost while the button
    // waits for its timer.
    auto* d = new TDialog(TRect(0, 0, 30, 8), "");
    auto* line = new TInputLine(TRect(2, 2, 12, 3), 5);
    d->insert(line);
    d->insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
    d->setCurrent(line);
    TProgram::deskTop->insert(d);
    s.terminal.press(kbEnter);
    s.terminal.type(U"x");
    // The window is made larger while the button shows pushed in: the loop goes on and follows it.
    s.terminal.resizeAfterThese({100, 30});
    s.terminal.press(kbF5);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmOK);
    EXPECT_GE(s.terminal.nowMs, TButton::pressShownMs);
    EXPECT_EQ(s.app.size, (TPoint{100, 30}));
    EXPECT_EQ(toUtf8(line->data), "");  // the x came after the press had ended the dialog
    bool pushedIn = false;
    for (const auto& screen : s.terminal.flushes) pushedIn = pushedIn || screen[5].find("     OK") != std::string::npos;
    EXPECT_TRUE(pushedIn);
    TEvent e;
    // Both keys are still to be had once the dialog has closed, and in the order in which they
    // were typed.
    for (ushort key : {ushort('x'), kbF5}) {
        s.app.getEvent(e);
        EXPECT_EQ(e.keyDown.keyCode, key);
    }
    // execView leaves the dialog alive. The test reads line->data after it returns, so the dialog
    // may be destroyed only here.
    TObject::destroy(d);
}

TEST(Cluster, MarksSelectedItemAndHighlightsFocusedOne) {
    TDialog d(TRect(0, 0, 40, 8), "");
    auto* radio =
        new TRadioButtons(TRect(2, 2, 20, 5), new TSItem("One", new TSItem("~T~wo", new TSItem("Three", nullptr))));
    auto* check = new TCheckBoxes(TRect(22, 2, 38, 4), new TSItem("A", new TSItem("B", nullptr)));
    d.insert(radio);
    d.insert(check);
    // Radio buttons hold the index of the chosen item, so 1 is "Two". Check boxes hold a mask with
    // one bit for each item, so 2 is bit 1, the box "B", with "A" left clear.
    ushort v = 1;
    radio->setData(&v);
    ushort mask = 2;
    check->setData(&mask);
    d.setCurrent(radio);
    TScreenBuffer b = renderView(d);
    EXPECT_EQ(rowOf(b, 2, 2, 13), " ( ) One   ");
    EXPECT_EQ(rowOf(b, 3, 2, 13), " (•) Two   ");
    EXPECT_EQ(rowOf(b, 2, 22, 30), " [ ] A  ");
    EXPECT_EQ(rowOf(b, 3, 22, 30), " [X] B  ");
    EXPECT_EQ(b.at(2, 2).attr, 0x30);
    EXPECT_EQ(b.at(2, 3).attr, 0x3F);  // focused item, to the right edge
    EXPECT_EQ(b.at(19, 3).attr, 0x3F);
    EXPECT_EQ(b.at(8, 3).attr, 0x3F);
    EXPECT_EQ(b.at(7, 3).attr, 0x3E);  // the hot letter keeps its colour in the focused item
    // Moving the focus away takes the highlight off the chosen item but not its hot letter's
    // colour, and the two attributes read below tell these apart.
    d.setCurrent(check);
    b = renderView(d);
    EXPECT_EQ(b.at(7, 3).attr, 0x3E);
    EXPECT_EQ(b.at(8, 3).attr, 0x30);
}

TEST(Cluster, ItemsFillColumnsTopToBottom) {
    TRadioButtons r(TRect(0, 0, 30, 2), new TSItem("ab", new TSItem("abcd", new TSItem("x", nullptr))));
    // With two rows, items 0 and 1 fill the first column and item 2 opens the next one at the top.
    // That column starts after the widest text of the first, "abcd" with 4 characters, plus 6 for
    // the mark and its spacing.
    EXPECT_EQ(r.itemPosition(0).x, 0);
    EXPECT_EQ(r.itemPosition(2).x, 4 + 6);
    EXPECT_EQ(r.itemPosition(2).y, 0);
}

TEST(Cluster, KeysMoveSelectAndToggle) {
    TDialog d(TRect(0, 0, 40, 8), "");
    auto* radio =
        new TRadioButtons(TRect(2, 2, 20, 5), new TSItem("One", new TSItem("Two", new TSItem("Three", nullptr))));
    auto* check = new TCheckBoxes(TRect(22, 2, 38, 5), new TSItem("~A~", new TSItem("~B~", nullptr)));
    d.insert(radio);
    d.insert(check);
    d.setCurrent(radio);
    // The steps build on each other: each key starts from the item and value that the one before
    // left. Up from item 0 wraps to item 2, and Down from there wraps back to 0.
    TEvent e = ScriptedTerminal::key(kbUp);
    d.handleEvent(e);
    EXPECT_EQ(radio->value, 2);  // wraps, and moving selects
    e = ScriptedTerminal::key(kbDown);
    d.handleEvent(e);
    EXPECT_EQ(radio->value, 0);
    e = ScriptedTerminal::key(kbAltB);  // Alt+letter from anywhere focuses and toggles
    d.handleEvent(e);
    EXPECT_EQ(d.current, check);
    // Bit 1 stands for B, which now also has the highlight. The next Down therefore wraps to A,
    // and the blank after it adds bit 0, giving 3.
    EXPECT_EQ(check->value, 2);
    e = ScriptedTerminal::key(kbDown);  // check boxes: moving only moves
    d.handleEvent(e);
    EXPECT_EQ(check->value, 2);
    e = ScriptedTerminal::character(U' ');
    d.handleEvent(e);
    EXPECT_EQ(check->value, 3);  // toggles the item under the highlight, A after the wrap
}

TEST(InputLine, DataBlockIsCodePage437WithTerminator) {
    // The limit of 3 counts bytes of the data block, terminator included, so the line holds at
    // most two characters.
    TInputLine line(TRect(0, 0, 5, 1), 3);
    // The cast is needed because 0x82 does not fit a signed char, and a braced initialiser allows
    // no narrowing.
    char in[3] = {char(0x82), 'x', 0};  // é x
    line.setData(in);
    EXPECT_EQ(toUtf8(line.data), "éx");
    // Filled with non-zero bytes, so that the comparison also proves that getData wrote the
    // terminator.
    char out[3] = {1, 1, 1};
    line.getData(out);
    EXPECT_EQ(std::memcmp(out, in, 3), 0);
    EXPECT_EQ(line.dataSize(), 3u);
}

TEST(InputLine, TypingReplacesSelectionAndStopsAtMaximum) {
    TDialog d(TRect(0, 0, 20, 5), "");
    auto* line = new TInputLine(TRect(2, 2, 7, 3), 3);
    d.insert(line);
    char in[3] = {'1', '2', 0};
    line->setData(in);
    line->selectAll(true);
    // With "12" selected, 7 replaces both characters, a is appended, and b is dropped because two
    // characters are all that a block of 3 bytes can hold.
    for (char32_t c : std::u32string(U"ő7ab")) {  // ő has no code-page-437 form: ignored
        TEvent e = ScriptedTerminal::character(c);
        d.handleEvent(e);
    }
    EXPECT_EQ(toUtf8(line->data), "7a");
    TEvent back = ScriptedTerminal::key(kbBack);
    d.handleEvent(back);
    EXPECT_EQ(toUtf8(line->data), "7");
    TScreenBuffer b = renderView(d);
    EXPECT_EQ(rowOf(b, 2, 2, 7), " 7   ");
    EXPECT_EQ(b.at(2, 2).attr, 0x1F);
}

TEST(InputLine, ShowsScrollArrowsForHiddenText) {
    TDialog d(TRect(0, 0, 20, 5), "");
    auto* line = new TInputLine(TRect(2, 2, 8, 3), 20);
    d.insert(line);
    line->setText(U"abcdefghij");
    TScreenBuffer b = renderView(d);
    // The first and last of the six columns are kept for the arrows, which leaves four for text.
    // After setText the end of the text is in view, so only the left arrow shows; Home turns this
    // round.
    EXPECT_EQ(rowOf(b, 2, 2, 8), "◄ghij ");
    TEvent home = ScriptedTerminal::key(kbHome);
    d.handleEvent(home);
    b = renderView(d);
    EXPECT_EQ(rowOf(b, 2, 2, 8), " abcd►");
}

// Checks layout alone, without drawing: each row comes back as a start column and a text, and the
// expected rows spell the column out as leading blanks.
TEST(StaticText, CentresWrapsAndBreaks) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> rows;
    };
    // A leading \x03 centres its paragraph, wrapped rows included: 30 characters in 35 columns
    // start at 2, the remaining 9 at 13. It does not carry over a line break. The first literal is
    // split because a and b are hexadecimal digits that the escape would otherwise take in. A word
    // longer than the width is cut at the width, and a final line break gives an empty last row.
    const Case cases[] = {
        {"\x03"
         "ab\n\x03"
         "abcd",
         10,
         {"    ab", "   abcd"}},
        {"\x03Hibás soros port a ZEVLON7.CFG file-ban!\n",
         35,
         {"  Hibás soros port a ZEVLON7.CFG", "             file-ban!", ""}},
        {"one two three", 7, {"one two", "three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"left\n\n\x03mid", 9, {"left", "", "   mid"}},
    };
    for (const Case& c : cases) {
        auto rows = TStaticText::layout(fromUtf8(c.text), c.width);
        std::vector<std::string> got;
        for (auto& r : rows) got.push_back(std::string(size_t(r.column), ' ') + toUtf8(r.text));
        EXPECT_EQ(got, c.rows) << c.text;
    }
}

TEST(StaticText, PaintsItsWholeRectangle) {
    TDialog d(TRect(0, 0, 20, 5), "");
    d.insert(new TStaticText(TRect(1, 1, 19, 4), "xxxxxxxxxxxxxxxxxx"));
    // Inserted later, this text is drawn over the first. Its two letters are followed by seven
    // blanks that fill its 9 columns, and the x characters show again only beyond them.
    d.insert(new TStaticText(TRect(1, 1, 10, 2), "ab"));
    TScreenBuffer b = renderView(d);
    EXPECT_EQ(rowOf(b, 1, 1, 19), "ab       xxxxxxxxx");
}

TEST(Label, DrawsFromSecondColumnAndLightsWithItsControl) {
    TDialog d(TRect(0, 0, 30, 6), "");
    auto* a = new TInputLine(TRect(2, 2, 8, 3), 3);
    auto* b = new TInputLine(TRect(12, 2, 18, 3), 3);
    d.insert(a);
    d.insert(new TLabel(TRect(1, 1, 6, 2), "ó~r~a:", a));
    d.insert(b);
    d.insert(new TLabel(TRect(11, 1, 15, 2), "abcd", b));
    d.setCurrent(a);
    TScreenBuffer s = renderView(d);
    // The tildes only mark the hot letter and take no column, so the four characters and the
    // leading blank just fill the 5 columns.
    EXPECT_EQ(rowOf(s, 1, 1, 6), " óra:");
    EXPECT_EQ(rowOf(s, 1, 11, 15), " abc");  // as wide as its rectangle: the last character is lost
    EXPECT_EQ(s.at(2, 1).attr, 0x7F);        // lit
    EXPECT_EQ(s.at(3, 1).attr, 0x7E);        // hot letter
    EXPECT_EQ(s.at(12, 1).attr, 0x70);
    TEvent e = ScriptedTerminal::key(kbAltR);
    // The focus goes to the other line first, so that Alt+R has to move it back through the label
    // to the control it was given.
    d.setCurrent(b);
    d.handleEvent(e);
    EXPECT_EQ(d.current, a);
}

TEST(Dialog, TabOrderIsInsertionOrderAndSkipsWhatCannotBeSelected) {
    TDialog d(TRect(0, 0, 40, 10), "");
    auto* b1 = new TButton(TRect(1, 1, 10, 3), "A", cmOK, bfNormal);
    d.insert(new TStaticText(TRect(1, 4, 10, 5), "text"));
    d.insert(b1);
    auto* l = new TInputLine(TRect(1, 5, 10, 6), 3);
    d.insert(l);
    // This button sits beside the first one and above the input line, but it comes last in the
    // order: position on the screen plays no part.
    auto* b2 = new TButton(TRect(11, 1, 20, 3), "B", cmCancel, bfNormal);
    d.insert(b2);
    // The argument is the direction: false goes forwards, true backwards. Both pass over the
    // static text, and both wrap at the ends, as do Tab and Shift+Tab below.
    d.selectNext(false);
    EXPECT_EQ(d.current, b1);
    d.selectNext(false);
    EXPECT_EQ(d.current, l);
    d.selectNext(true);
    EXPECT_EQ(d.current, b1);
    d.selectNext(true);
    EXPECT_EQ(d.current, b2);
    TEvent tab = ScriptedTerminal::key(kbTab);
    d.handleEvent(tab);
    EXPECT_EQ(d.current, b1);
    TEvent back = ScriptedTerminal::key(kbShiftTab);
    d.handleEvent(back);
    EXPECT_EQ(d.current, b2);
}

TEST(Dialog, EscCancelsAndEnterPressesTheDefaultButton) {
    ScriptedTerminal t;
    TApplication app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    // Runs a fresh dialog for each key and returns the command that ended it. The key is queued
    // before execView, whose loop then reads it. Without focusLine the focus stays on the No
    // button, the last one inserted.
    auto run = [&](ushort key, bool focusLine) {
        auto* d = new TDialog(TRect(0, 0, 30, 8), "");
        auto* line = new TInputLine(TRect(2, 2, 8, 3), 3);
        d->insert(line);
        d->insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
        d->insert(new TButton(TRect(14, 4, 24, 6), "~N~o", cmNo, bfNormal));
        if (focusLine) d->setCurrent(line);
        t.press(key);
        ushort r = TProgram::deskTop->execView(d);
        TObject::destroy(d);
        return r;
    };
    EXPECT_EQ(run(kbEsc, true), cmCancel);
    EXPECT_EQ(run(kbEnter, true), cmOK);   // the default button
    EXPECT_EQ(run(kbEnter, false), cmNo);  // the focused button acts as the default
    EXPECT_EQ(run(kbAltK, true), cmOK);
}

TEST(Dialog, DataBlockGoesInAndOutInInsertionOrder) {
    TDialog d(TRect(0, 0, 40, 10), "");
    auto* line = new TInputLine(TRect(1, 1, 6, 2), 3);
    auto* radio = new TRadioButtons(TRect(1, 2, 10, 4), new TSItem("a", new TSItem("b", nullptr)));
    d.insert(line);
    d.insert(new TLabel(TRect(1, 0, 5, 1), "x", line));
    d.insert(radio);
#pragma pack(push, 1)
    // Packed to one byte so that the number directly follows the three characters; with usual
    // alignment it would start at offset 4 and the block would take 6 bytes. The label adds
    // nothing to the block although it stands between the two controls.
    struct {
        char text[3];
        uint16_t choice;
    } block = {{'4', '2', 0}, 1};
#pragma pack(pop)
    static_assert(sizeof block == 5);
    EXPECT_EQ(d.dataSize(), 5u);
    d.setData(&block);
    EXPECT_EQ(radio->value, 1);
    EXPECT_EQ(toUtf8(line->data), "42");
    // Both controls are changed before getData, so a block that was merely left alone would fail
    // the checks below.
    line->setText(U"7");
    radio->value = 0;
    d.getData(&block);
    EXPECT_EQ(std::string(block.text), "7");
    uint16_t choice = block.choice;  // a packed field: copied, not bound to a reference
    EXPECT_EQ(choice, 0);
}

TEST(MessageBox, EachKindIs40By9WithItsTitleAndOneFocusedOkButton) {
    Screen s;
    const std::pair<ushort, const char*> kinds[] = {
        {mfWarning, "╔═[■]══════════ Warning ═══════════════╗"},
        {mfError, "╔═[■]═══════════ Error ════════════════╗"},
        {mfConfirmation, "╔═[■]══════════ Confirm ═══════════════╗"},
    };
    for (auto& [kind, top] : kinds) {
        // The literal is split after the second \x03 because the E that follows is a hexadecimal
        // digit.
        TDialog* d = messageBoxDialog(
            "\x03Kommunikációs hiba !\n\x03"
            "Ellenörizze a csatlakoztatást !",
            kind | mfOKButton);
        EXPECT_EQ(d->getBounds(), TRect(20, 7, 60, 16));
        // Inserted in the application itself rather than in the desktop, so its bounds are screen
        // positions and its title is read from row 7.
        TProgram::application->insert(d);
        TProgram::application->setCurrent(d);
        TScreenBuffer b = s.draw();
        EXPECT_EQ(rowOf(b, 7, 20, 60), top);
        EXPECT_EQ(rowOf(b, 9, 20, 60), "║         Kommunikációs hiba !         ║");
        EXPECT_EQ(rowOf(b, 10, 20, 60), "║    Ellenörizze a csatlakoztatást !   ║");
        EXPECT_EQ(rowOf(b, 13, 20, 60), "║                  OK   ▄              ║");
        // Column 36 is the first column of the button's face.
        EXPECT_EQ(b.at(36, 13).attr, 0x2F);  // the button has the focus
        TObject::destroy(d);
    }
}

TEST(MessageBox, EnterSpaceKAndEscCloseIt) {
    ScriptedTerminal t;
    TApplication app(t, TProgInit{nullptr, nullptr, &TProgram::initDeskTop});
    const std::pair<TEvent, ushort> cases[] = {
        {ScriptedTerminal::key(kbEnter), cmOK},    {ScriptedTerminal::character(U' '), cmOK},
        {ScriptedTerminal::character(U'k'), cmOK}, {ScriptedTerminal::key(kbAltK), cmOK},
        {ScriptedTerminal::key(kbEsc), cmCancel},
    };
    for (auto& [key, result] : cases) {
        // messageBox runs its own loop and takes the one queued event. The check that the queue is
        // empty afterwards keeps a leftover key from deciding the next case.
        t.events.push_back(key);
        EXPECT_EQ(messageBox("x", mfError | mfOKButton), result);
        EXPECT_TRUE(t.events.empty());
    }
}

TEST(Mouse, AKeyEndsTheWaitForAReleaseThatNeverCameAndActsAfterIt) {
    // No evMouseUp is ever queued, so a loop that waited for the release alone would find nothing
    // to end it.
    Screen s;
    auto* d = new TDialog(TRect(20, 5, 60, 14), "Box");
    d->insert(new TButton(TRect(15, 6, 25, 8), "O~K~", cmOK, bfDefault));
    // A press on the button, its release lost; then Esc.
    s.terminal.events.push_back(ScriptedTerminal::mouse(evMouseDown, 38, 13));
    s.terminal.press(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);  // the button was not pressed
    TObject::destroy(d);
}

TEST(Mouse, APressOnTheStatusLineWhoseReleaseNeverCameGivesNoCommand) {
    ScriptedTerminal terminal;
    // Cuts the rectangle it is given down to its last row, which is why the presses below go to
    // row 24.
    auto status = [](TRect r) {
        r.a.y = r.b.y - 1;
        return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem("~F10~ Quit", kbF10, cmQuit));
    };
    TApplication app(terminal, TProgInit{status, nullptr, &TProgram::initDeskTop});
    terminal.events.push_back(ScriptedTerminal::mouse(evMouseDown, 2, 24));
    terminal.events.push_back(ScriptedTerminal::mouse(evMouseMove, 3, 24));
    terminal.press(kbF5);
    TEvent e;
    // This one call takes the press, the move and F5. The key ends the wait but is not used up by
    // it: the next call returns it.
    app.getEvent(e);
    EXPECT_EQ(e.what, evNothing);  // the press, counted as released outside: nothing
    app.getEvent(e);
    EXPECT_EQ(e.what, evKeyDown);
    EXPECT_EQ(e.keyDown.keyCode, kbF5);
    // The key F10 in such a wait is the status line's command once the wait is over.
    terminal.events.push_back(ScriptedTerminal::mouse(evMouseDown, 2, 24));
    terminal.press(kbF10);
    app.getEvent(e);
    // F10 ends the wait as F5 did, but the status line has a binding for it, so the following call
    // returns cmQuit in place of the key.
    EXPECT_EQ(e.what, evNothing);
    app.getEvent(e);
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.message.command, cmQuit);
}

TEST(Paste, APastedLetterOrBlankPressesNoButtonAndSelectsNoItem) {
    TDialog d(TRect(0, 0, 40, 10), "");
    auto* c = new TRadioButtons(TRect(2, 2, 20, 4), new TSItem("~E~gy", new TSItem("~K~ettö", nullptr)));
    d.insert(c);
    auto* b = new TButton(TRect(22, 2, 32, 4), "~O~K", cmOK, bfNormal);
    d.insert(b);
    d.setCurrent(c);
    for (char32_t ch : {U'k', U' '}) {
        // The third argument marks the key as pasted. Without it these would be ordinary typed
        // keys.
        TEvent e = ScriptedTerminal::key(ushort(ch), ch, kbPaste);
        d.handleEvent(e);
    }
    // k is the hot letter of the second item, so a value of 1 would mean that the pasted letter
    // had selected it.
    EXPECT_EQ(c->value, 0u);
    d.setCurrent(b);
    for (char32_t ch : {U'o', U' '}) {
        TEvent e = ScriptedTerminal::key(ushort(ch), ch, kbPaste);
        d.handleEvent(e);
        // A view that uses an event clears it, so an event that is still evKeyDown shows that
        // neither the hot letter nor the blank pressed the button.
        EXPECT_EQ(e.what, evKeyDown) << "not taken";
    }
}
