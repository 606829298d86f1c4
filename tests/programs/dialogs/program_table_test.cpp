/*
 * Drives the program table dialog with scripted answers and checks which page, row and values it
 * shows next. A test hands run() a list of steps, a ScriptedHost answers with them, and the
 * dialogs it recorded are read back afterwards: the painted screen tells the page, the data block
 * tells the selected row. The table and the dialog data live as long as the test, so a second run
 * starts from what the first one left.
 */
#include "programs/dialogs/program_table.h"

#include <gtest/gtest.h>

#include "programs/program_row.h"
#include "tests/programs/dialogs/program_steps.h"

namespace {

// Columns [from, to) of a UTF-8 screen line.
std::string columns(const std::string& line, size_t from, size_t to) {
    // A byte of the form 10xxxxxx continues a character and stays in its column, so an accented
    // letter counts once. For the bytes C3 B6 31 the columns are 0, 0 and 1, and [1, 2) gives "1".
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        bool starts = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        if (starts && i > 0) ++column;
        if (column >= from && column < to) out += line[i];
    }
    return out;
}

// The table dialog is drawn centred, rows 3 to 20; its first row of programs is row 7.
int firstProgramShown(const ShownDialog& shown) { return std::stoi(columns(shown.screen[7], 7, 11)); }

// The selection lies at the start of the block, low byte first: bytes 3 and 0 give row 3.
uint16_t selectionGiven(const ShownDialog& shown) { return uint16_t(shown.block[0] | shown.block[1] << 8); }

class ProgramTable : public testing::Test {
protected:
    void run(std::vector<Step> script) {
        // Each run replaces the host, so host->dialogs holds the dialogs of the latest run alone.
        host = std::make_unique<ScriptedHost>(std::move(script), programBlockSize);
        runProgramTable(table, dialogs, *host);
        EXPECT_TRUE(host->finished());
    }

    std::vector<int> pagesShown() const {
        // Editor dialogs are left out, so positions here can differ from those in host->dialogs.
        std::vector<int> pages;
        for (const ShownDialog& d : host->dialogs)
            if (d.title == tableTitle) pages.push_back(firstProgramShown(d));
        return pages;
    }

    EditedTable table;

    ProgramDialogData dialogs;
    std::unique_ptr<ScriptedHost> host;
};

TEST_F(ProgramTable, OpensOnTheFirstPageAndRowWhateverWasShownLast) {
    // Stale values that would show as page 31 and row 7 if the dialog took them over.
    dialogs.pageStart = 30;
    dialogs.tableSelection = 7;
    run({{tableTitle, cmYes, selectRow(4)}, {tableTitle, cmCancel}});
    EXPECT_EQ(pagesShown(), (std::vector<int>{1, 11}));
    EXPECT_EQ(selectionGiven(host->dialogs[0]), 0);
    EXPECT_EQ(selectionGiven(host->dialogs[1]), 0);
    run({{tableTitle, cmCancel}});
    EXPECT_EQ(pagesShown(), std::vector<int>{1});
    EXPECT_EQ(selectionGiven(host->dialogs[0]), 0);
}

TEST_F(ProgramTable, PagesWrapAroundBothWays) {
    std::vector<Step> script;
    // Six steps each way are one more than the five pages, so both directions cross the end of the
    // table and go on.
    for (int i = 0; i < 6; ++i) script.push_back({tableTitle, cmNo});
    for (int i = 0; i < 6; ++i) script.push_back({tableTitle, cmYes});
    script.push_back({tableTitle, cmCancel});
    run(script);
    EXPECT_EQ(pagesShown(), (std::vector<int>{1, 41, 31, 21, 11, 1, 41, 1, 11, 21, 31, 41, 1}));
    for (const ShownDialog& d : host->dialogs) EXPECT_EQ(selectionGiven(d), 0);
}

TEST_F(ProgramTable, AfterTheEditorTheSamePageAndRowComeBackWithNewValues) {
    // Used programs whose on and off moments differ, so that no pulse dialog follows.
    auto relays = [](uint16_t mask) {
        // Stands in for the user's typing: it changes the editor's block before the dialog is
        // answered.
        return [=](void* block) {
            static_cast<EditorData*>(block)->relays = mask;
            setEntry(static_cast<EditorData*>(block)->offHour, "13");
        };
    };
    run({{tableTitle, cmYes},
         {tableTitle, cmYes},
         {tableTitle, cmOK, selectRow(3)},
         {editorTitle, cmOK, relays(1)},
         {tableTitle, cmOK},
         {editorTitle, cmCancel, relays(2)},
         {tableTitle, cmOK, selectRow(9)},
         {editorTitle, cmOK, relays(4)},
         {tableTitle, cmCancel}});
    // An assertion that stops the test, because the indexes up to 8 below need all nine dialogs.
    ASSERT_EQ(host->dialogs.size(), 9u);
    EXPECT_EQ(pagesShown(), (std::vector<int>{1, 11, 21, 21, 21, 21}));
    EXPECT_EQ(selectionGiven(host->dialogs[2]), 0);
    EXPECT_EQ(selectionGiven(host->dialogs[4]), 3);
    EXPECT_EQ(selectionGiven(host->dialogs[6]), 3);
    EXPECT_EQ(selectionGiven(host->dialogs[8]), 9);
    EXPECT_EQ(dialogs.currentProgram, 29);
    EXPECT_TRUE(isUsed(table.programs[23]));
    EXPECT_TRUE(isUsed(table.programs[29]));
    // The cancelled editor had relays set to 2; the 1 confirmed before it must survive.
    EXPECT_EQ(table.programs[23].relays.number, 1);
    // The page shown after each edit holds that program's current row.
    EXPECT_EQ(columns(host->dialogs[4].screen[7 + 3], 7, 78),
              columns(paintRow(programRowPieces(table.programs[23], 23)), 7, 78));
    EXPECT_EQ(columns(host->dialogs[8].screen[7 + 9], 7, 78),
              columns(paintRow(programRowPieces(table.programs[29], 29)), 7, 78));
}

TEST_F(ProgramTable, AConfirmedRowEditsTheProgramOfThatPageAndRow) {
    table.programs[47].onHour.setText("7");
    // Paging back from the first page wraps to page 41. The row sent with it is dropped, and row 7
    // there is index 40 + 7 = 47, shown to the user as 48.
    run({{tableTitle, cmNo, selectRow(5)},
         {tableTitle, cmOK, selectRow(7)},
         {editorTitle, cmCancel},
         {tableTitle, cmCancel}});
    EXPECT_EQ(dialogs.currentProgram, 47);
    EXPECT_EQ(std::string(dialogs.editorData.onHour), "7");
    EXPECT_EQ(columns(host->dialogs[2].screen[3 + 2], 33, 56), std::string(" 48.Program") + std::string(12, ' '));
}

}  // namespace
