#pragma once
// The program table's rows as the dialog shows them.
#include <vector>

#include "programs/program_row_text.h"

// The pieces for the program with index `index`; time texts are shown as they stand, their bytes
// read as code page 437 like the editor's input lines show them.
std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index);
