#pragma once
// The static texts that make up one program's row of the program table, without the views that
// show them: the table dialog and the command line's listing paint the same rows.
#include <string>
#include <vector>

#include "programs/switch_program.h"

// One static text of a row, one line high: columns [left, right) of the dialog, UTF-8 text.
struct RowPiece {
    int left;
    int right;
    std::string text;

    bool operator==(const RowPiece&) const = default;
};

// The pieces for the program with index `index`, in the order they are inserted (later ones lie
// over earlier ones). Time texts are shown as they stand, their bytes read as code page 437 like
// the editor's input lines show them.
std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index);

// The pieces as they look on an 80-column line: each piece paints its whole rectangle.
std::string paintRow(const std::vector<RowPiece>& pieces);
