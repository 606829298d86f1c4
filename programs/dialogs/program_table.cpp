#include "programs/dialogs/program_table.h"

#include "programs/dialogs/program_editor.h"
#include "ui/tv.h"

PageResult programTablePage(ProgramSession& session, DialogHost& host, int16_t first) {
    session.tableSelection = 0;
    for (;;) {
        uint16_t result = host.executeDialog(programTableDialog(session, first, first + 10), &session.tableSelection);
        if (result != cmOK) return result == cmNo ? pagePrevious : result == cmYes ? pageNext : pageLeave;
        session.currentProgram = int16_t(first + session.tableSelection);
        editProgram(session, host);
    }
}

void runProgramTable(ProgramSession& session, DialogHost& host) {
    constexpr int16_t lastPage = programCount - 10;
    session.pageStart = 0;
    for (;;) {
        switch (programTablePage(session, host, session.pageStart)) {
        case pagePrevious:
            session.pageStart = session.pageStart == 0 ? lastPage : int16_t(session.pageStart - 10);
            break;
        case pageNext: session.pageStart = session.pageStart == lastPage ? 0 : int16_t(session.pageStart + 10); break;
        case pageLeave: return;
        }
    }
}
