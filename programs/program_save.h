#pragma once
// Saving the whole table to a program file, for every caller that saves one.
#include <string>

#include "programs/edited_table.h"

// An existing file at the name is replaced, or kept and the save refused (errno EEXIST) even when
// the name was taken while the table was being got.
enum class SaveMode { replace, createOnly };

// Writes the table to the program file at `path` (see replaceFileContents, createFileContents). True
// when the file holds the table; false when the new table may not be in it. Signals that would end
// the program wait until the save is over, so that none can leave a temporary behind or cut an
// overwrite short.
bool saveProgramTable(const ProgramTable& table, const std::string& path, SaveMode mode = SaveMode::replace);

// The same for the edited table, clearing programsModified when it was saved: a signal that waited
// for the save finds the flag telling what is on disk.
bool saveEditedTable(EditedTable& table, const std::string& path);
