#pragma once
// A program table printed as the program table dialog shows it, or as CSV for a spreadsheet.
#include <string>

#include "programs/switch_program.h"

// One line per program: the dialog's row from the number on, without the blanks at its end.
std::string listingRows(const ProgramTable& table);

// A header line, then one line per program: the number and the row's texts column by column.
std::string listingCsv(const ProgramTable& table);
