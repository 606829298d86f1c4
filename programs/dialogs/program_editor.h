#pragma once
// The editor of one program: its dialog, the pulse-length dialog, and the edit that runs them.
#include "conventions/dialog_host.h"
#include "programs/dialogs/program_dialog_data.h"
#include "programs/edited_table.h"

class TDialog;

// The dialogs for `currentProgram`, built but not run; null when they could not be made.
TDialog* programEditorDialog(const ProgramDialogData& dialogs);
TDialog* pulseDialog(const ProgramDialogData& dialogs);

// Edits `currentProgram`: the editor until its times pass the checks or it is cancelled, then
// the pulse dialog when the stored program is a pulse program.
void editProgram(EditedTable& table, ProgramDialogData& dialogs, DialogHost& host);
