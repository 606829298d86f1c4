#pragma once
// The paged table of all programs, the way into the editor.
#include <cstdint>

#include "conventions/dialog_host.h"
#include "programs/dialogs/program_dialog_data.h"
#include "programs/edited_table.h"

class TDialog;

enum PageResult : int { pagePrevious = 3, pageNext = 4, pageLeave = 5 };

// The table dialog for programs [first, last), built but not run; null when it could not be made.
TDialog* programTableDialog(const ProgramTable& programs, int first, int last);

// One page from program `first`: edits every row the user confirms, then tells where to go.
PageResult programTablePage(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host, int16_t first);

// The table from its first page until the user leaves it; pages wrap around.
void runProgramTable(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host);
