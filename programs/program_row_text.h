#pragma once
// The static texts that make up one program's row of the program table, without the views that
// show them: the table dialog and the command line's listing paint the same rows.
#include <string>
#include <string_view>
#include <vector>

#include "programs/switch_program.h"

// One static text of a row, one line high: columns [left, right) of the dialog, UTF-8 text.
struct RowPiece {
    int left;
    int right;
    std::string text;

    bool operator==(const RowPiece&) const = default;
};

// How the bytes of a time text as it stands are turned into the UTF-8 text shown.
using ShowTimeText = std::string (*)(std::string_view bytes);

// The pieces for the program with index `index`, in the order they are inserted (later ones lie
// over earlier ones).
std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index, ShowTimeText shown);

// The pieces as they look on an 80-column line: each piece paints its whole rectangle.
std::string paintRow(const std::vector<RowPiece>& pieces);
