#pragma once
// Rules every table must keep, whatever bytes it came from.
#include <string>

#include "programs/switch_program.h"

// Every row of the program table fits the 80-column line and each text its own columns.
void checkRowsFit(const ProgramTable& table);

// The table's texts and numbers in one string, to tell whether a table changed.
std::string tableImage(const ProgramTable& table);
