/*
 * Runs the table as two nested loops: the inner one reopens a page after each edit, the outer one
 * moves between pages of ten. The dialog is rebuilt each time, so it shows the edited rows.
 */
#include "programs/dialogs/program_table.h"

#include "programs/dialogs/program_editor.h"
#include "ui/tv.h"

PageResult programTablePage(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host, int16_t first) {
    dialogs.tableSelection = 0;
    for (;;) {
        uint16_t result =
            host.executeDialog(programTableDialog(table.programs, first, first + 10), &dialogs.tableSelection);
        if (result != cmOK) return result == cmNo ? pagePrevious : result == cmYes ? pageNext : pageLeave;
        // The selection is relative to the page: row 3 of the page starting at 20 edits program
        // 23.
        dialogs.currentProgram = int16_t(first + dialogs.tableSelection);
        editProgram(table, dialogs, host);
    }
}

void runProgramTable(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host) {
    // Steps of 10 from 0 meet lastPage exactly only while programCount is a multiple of 10.
    constexpr int16_t lastPage = programCount - 10;
    dialogs.pageStart = 0;
    for (;;) {
        switch (programTablePage(table, dialogs, host, dialogs.pageStart)) {
        case pagePrevious:
            dialogs.pageStart = dialogs.pageStart == 0 ? lastPage : int16_t(dialogs.pageStart - 10);
            break;
        case pageNext: dialogs.pageStart = dialogs.pageStart == lastPage ? 0 : int16_t(dialogs.pageStart + 10); break;
        case pageLeave: return;
        }
    }
}
