/*
 * Checks the program dialogs as drawn and as driven by keys, with no user at the screen. Most
 * tests build a dialog from an edited table or dialog data, render it to text lines and compare
 * those with expected rows, while focus is checked by feeding key events to the dialog and reading
 * its current view. The first test instead goes through editProgram with a scripted host and
 * compares the captured screen with a shared reference file. Screen rows and program indexes count
 * from zero, while the numbers on the screen start at one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "programs/dialogs/program_editor.h"
#include "programs/dialogs/program_table.h"
#include "tests/programs/dialogs/program_steps.h"
#include "tests/support/shared_files.h"

namespace {

// Takes a half-open range: last is not included, so 3 and 22 give the 19 rows 3 to 21. Both bounds
// must lie within the screen, as nothing here checks them.
std::vector<std::string> rows(const std::vector<std::string>& screen, size_t first, size_t last) {
    return std::vector<std::string>(screen.begin() + long(first), screen.begin() + long(last));
}

// The controls that take the focus, in insertion order.
std::vector<TView*> selectables(TDialog& d) {
    std::vector<TView*> out;
    for (TView* v : d.subviews)
        if (v->options & ofSelectable) out.push_back(v);
    return out;
}

// Hands the key straight to the dialog, so focus has already moved when this returns and no event
// loop is needed.
void press(TDialog& d, ushort keyCode) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = keyCode;
    d.handleEvent(e);
}

// Dialogs are released through TObject::destroy and not a plain delete, so the unique_ptr needs
// its own deleter.
struct DialogDeleter {
    void operator()(TDialog* d) const { TObject::destroy(d); }
};
using DialogPtr = std::unique_ptr<TDialog, DialogDeleter>;

TEST(EditorDialog, OnProgramOneLooksAsTheReferenceScreen) {
    SKIP_WITHOUT_SHARED_FILES();
    EditedTable table;
    ProgramDialogData dialogs;
    ScriptedHost host({{editorTitle, cmCancel}}, programBlockSize);
    editProgram(table, dialogs, host);
    // A fatal check, because dialogs[0] is read below.
    ASSERT_EQ(host.dialogs.size(), 1u);
    std::vector<std::string> reference = referenceScreen("editor-1.txt");
    ASSERT_EQ(reference.size(), 25u);
    // Only the rows of the dialog are compared; rows 0 to 2 and 22 to 24 of the reference play no
    // part.
    EXPECT_EQ(rows(host.dialogs[0].screen, 3, 22), rows(reference, 3, 22));
}

TEST(EditorDialog, TitleLinesShowTheProgramNumber) {
    EditedTable table;
    ProgramDialogData dialogs;
    for (int program : {10, 50}) {
        dialogs.currentProgram = int16_t(program - 1);
        // Both dialogs are built anew on each pass, after currentProgram is set, so each shows the
        // number of that pass: index 9 gives 10.Program.
        DialogPtr editor(programEditorDialog(dialogs)), pulse(pulseDialog(dialogs));
        std::string line = " " + std::to_string(program) + ".Program";
        // find counts bytes, not columns. The frame glyph fills one column but three bytes, so
        // text at column 33 is found at byte 35.
        EXPECT_EQ(renderLines(*editor)[5].find(line), 33u + 2) << program;  // the frame glyph takes three bytes
        std::string pulseRow = renderLines(*pulse)[10];
        EXPECT_NE(pulseRow.find("║             " + line), std::string::npos) << pulseRow;
    }
}

TEST(EditorDialog, FocusStartsOnOkAndTabAndHotKeysFollowTheControls) {
    EditedTable table;
    ProgramDialogData dialogs;
    DialogPtr d(programEditorDialog(dialogs));
    std::vector<TView*> order = selectables(*d);
    ASSERT_EQ(order.size(), 11u);
    EXPECT_EQ(d->dataSize(), sizeof(EditorData));
    auto* ok = dynamic_cast<TButton*>(order[0]);
    auto* back = dynamic_cast<TButton*>(order[1]);
    ASSERT_TRUE(ok && back);
    EXPECT_EQ(d->current, ok);
    EXPECT_EQ(ok->command, cmOK);
    EXPECT_EQ(ok->flags, bfNormal);
    EXPECT_EQ(back->command, cmCancel);
    EXPECT_EQ(back->flags, bfNormal);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(dynamic_cast<TInputLine*>(order[size_t(i)])->maxLen, 3);
    // Starts from OK at index 0. The last Tab, with i at 11, gives 11 % 11 = 0, which proves that
    // focus wraps round to OK.
    for (size_t i = 1; i <= order.size(); ++i) {
        press(*d, kbTab);
        EXPECT_EQ(d->current, order[i % order.size()]) << i;
    }
    // Each control is an index into order. The two buttons, 0 and 1, are not listed.
    const struct {
        ushort key;
        size_t control;
    } hotKeys[] = {{kbAltR, 2}, {kbAltE, 3}, {kbAltA, 4}, {kbAltC, 5}, {kbAltN, 6},
                   {kbAltP, 7}, {kbAltS, 8}, {kbAltM, 9}, {kbAltL, 10}};
    // Focus is not reset between keys, so each hot key is pressed from the control that the one
    // before it reached.
    for (const auto& h : hotKeys) {
        press(*d, h.key);
        EXPECT_EQ(d->current, order[h.control]) << h.control;
    }
}

TEST(EditorDialog, DataBlockReachesEveryControlInOrder) {
    EditedTable table;
    ProgramDialogData dialogs;
    DialogPtr d(programEditorDialog(dialogs));
    // The third entry is empty on purpose: its place on the screen must stay blank between 45 and
    // 9.
    EditorData in = {"7", "45", "", "9", 6, 7, 3, 5, 5};
    d->setData(&in);
    std::vector<std::string> screen = renderLines(*d);
    EXPECT_TRUE(screen[9].starts_with("║     7     45                  9             ( ) Napi")) << screen[9];
    // Zeroed first, so a byte that getData fails to write cannot match by chance from old stack
    // contents.
    EditorData out = {};
    d->getData(&out);
    // Compares raw bytes, so what follows each terminator must come back as zero too, not just the
    // visible text.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(PulseDialog, LayoutFocusAndHotKey) {
    EditedTable table;
    ProgramDialogData dialogs;
    DialogPtr d(pulseDialog(dialogs));
    PulseData data = {"05"};
    d->setData(&data);
    const std::vector<std::string> expected = {
        "                    ╔═════════ Idözítés beállítás ═════════╗                    ",
        "                    ║                                      ║                    ",
        "                    ║              1.Program               ║                    ",
        "                    ║                                      ║                    ",
        "                    ║          Idözítés:  05   mp          ║                    ",
        "                    ║                                      ║                    ",
        "                    ║                  OK   ▄              ║                    ",
        "                    ║                ▀▀▀▀▀▀▀▀              ║                    ",
        "                    ╚══════════════════════════════════════╝                    ",
    };
    // The dialog covers rows 8 to 16, which puts its program line on row 10, the row the title
    // test above reads.
    EXPECT_EQ(rows(renderLines(*d), 8, 17), expected);
    EXPECT_EQ(d->dataSize(), sizeof(PulseData));
    std::vector<TView*> order = selectables(*d);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(d->current, order[0]);
    EXPECT_EQ(dynamic_cast<TButton*>(order[0])->command, cmOK);
    press(*d, kbAltI);
    EXPECT_EQ(d->current, order[1]);
    // There are just two controls, so Tab from the second one wraps to the first.
    press(*d, kbTab);
    EXPECT_EQ(d->current, order[0]);
}

TEST(TableDialog, DefaultsShowTenUnusedRows) {
    EditedTable table;
    // The range is half-open and zero-based: 0 and 10 show programs 1 to 10.
    DialogPtr d(programTableDialog(table.programs, 0, 10));
    const std::vector<std::string> expected = {
        "╔══════════════════════════════ Programtáblázat ═══════════════════════════════╗",
        "║                                                                              ║",
        "║            Bekapcsolás       Kikapcsolás     Idözítés Relé    Ismétlés       ║",
        "║ Program:   ════════════════════════════════════════════════════════════════  ║",
        "║  (•)   1.  Nem használt                                                      ║",
        "║  ( )   2.  Nem használt                                                      ║",
        "║  ( )   3.  Nem használt                                                      ║",
        "║  ( )   4.  Nem használt                                                      ║",
        "║  ( )   5.  Nem használt                                                      ║",
        "║  ( )   6.  Nem használt                                                      ║",
        "║  ( )   7.  Nem használt                                                      ║",
        "║  ( )   8.  Nem használt                                                      ║",
        "║  ( )   9.  Nem használt                                                      ║",
        "║  ( )  10.  Nem használt                                                      ║",
        "║                                                                              ║",
        "║    Beállítás  ▄              <---  ▄       --->  ▄               Vissza    ▄ ║",
        "║   ▀▀▀▀▀▀▀▀▀▀▀▀▀             ▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀             ▀▀▀▀▀▀▀▀▀▀▀▀▀ ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
    };
    EXPECT_EQ(rows(renderLines(*d), 3, 21), expected);
}

TEST(TableDialog, RowsOfALaterPageAndTheirControls) {
    EditedTable table;
    // Index 44 is program 45. On the page that starts at index 40 it is the fifth row, 44 - 40 = 4
    // below screen row 7, hence row 11 below.
    SwitchProgram& p = table.programs[44];
    // The days and the repeat count keep their defaults, which the row shows as Hétfö and 1-szer.
    // The on and off times are equal and the mark is 'i', and the row carries the length 05mp.
    p.onHour.setText("07"), p.onMinute.setText("30"), p.offHour.setText("07"), p.offMinute.setText("30");
    p.relays.setText("1"), p.repeatType.setText("1"), p.pulseSeconds.setText("05"), p.pulseMark = 'i';
    parseTexts(p);
    DialogPtr d(programTableDialog(table.programs, 40, 50));
    std::vector<std::string> screen = renderLines(*d);
    EXPECT_TRUE(screen[7].starts_with("║  (•)  41.  Nem használt  ")) << screen[7];
    EXPECT_EQ(screen[11], "║  ( )  45.  Hétfö     07:30   Hétfö     07:30   05mp   Relé1     Napi 1-szer  ║");
    EXPECT_TRUE(screen[16].starts_with("║  ( )  50.  Nem használt  ")) << screen[16];

    // The block is a single number, the chosen row; the four buttons add nothing to it.
    EXPECT_EQ(d->dataSize(), sizeof(uint16_t));
    std::vector<TView*> order = selectables(*d);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(d->current, order[0]);
    EXPECT_NE(dynamic_cast<TRadioButtons*>(order[0]), nullptr);
    const ushort commands[] = {cmOK, cmNo, cmYes, cmCancel};
    // The radio buttons hold index 0, so button i is order[i + 1]. Only the first button is the
    // default one.
    for (size_t i = 0; i < 4; ++i) {
        auto* b = dynamic_cast<TButton*>(order[i + 1]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->command, commands[i]);
        EXPECT_EQ(b->flags, i == 0 ? bfDefault : bfNormal);
    }
    press(*d, kbTab);
    EXPECT_EQ(d->current, order[1]);
    press(*d, kbAltP);
    EXPECT_EQ(d->current, order[0]);
}

}  // namespace
