#pragma once
// The table of programs the program holds for the whole run, and whether it holds changes that are
// in no file yet.
#include "programs/switch_program.h"

struct EditedTable {
    EditedTable() { setDefaults(programs); }

    ProgramTable programs;
    // Set by an edit; cleared by a load or a save of the whole table.
    bool programsModified = false;
};
