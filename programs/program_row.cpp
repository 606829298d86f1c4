/*
 * Turns one program into placed pieces of text and paints such pieces onto a line of 80 cells.
 * Selector fields become names from tables, while time texts are converted from their code page to
 * UTF-8. Pieces may overlap and painting lets the later one win, so the order in which they are
 * added is part of the result.
 */
#include "programs/program_row.h"

#include <cstdio>
#include <span>

#include "text/cp437.h"
#include "text/utf8.h"

namespace {

// A name for a selector text: the table's entry, or question marks of the entry's width (keeping
// its leading blank) for a value the table has no name for.
std::string selectorName(const SelectorField& field, std::span<const std::string_view> names, size_t unknownWidth,
                         bool leadingBlank) {
    int value = decimalParse(field.view());
    // The overflow text counts as unknown whatever number it parses to. An unknown width of 10
    // with a leading blank gives a blank and nine question marks.
    if (field.view() != selectorOverflowText && value >= 0 && size_t(value) < names.size())
        return std::string(names[size_t(value)]);
    std::string unknown(unknownWidth, '?');
    if (leadingBlank) unknown.front() = ' ';
    return unknown;
}

std::string shown(std::string_view timeText) { return toUtf8(fromCp437(timeText)); }

}  // namespace

std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index) {
    char number[16];
    std::snprintf(number, sizeof number, " %2d.", index + 1);
    std::vector<RowPiece> row{{7, 11, number}};
    if (!isUsed(p)) {
        row.push_back({12, 77, " Nem használt"});
        return row;
    }
    row.push_back({12, 23, selectorName(p.onDay, dayNames, 10, true)});
    row.push_back({23, 25, shown(p.onHour.view())});
    row.push_back({25, 26, ":"});
    row.push_back({26, 29, shown(p.onMinute.view())});
    row.push_back({30, 41, selectorName(p.offDay, dayNames, 10, true)});
    row.push_back({41, 43, shown(p.offHour.view())});
    row.push_back({43, 44, ":"});
    row.push_back({44, 47, shown(p.offMinute.view())});
    if (p.pulseMark == 'i') {
        row.push_back({48, 49, " "});
        row.push_back({49, 51, shown(p.pulseSeconds.view())});
        row.push_back({51, 54, "mp"});
    } else {
        row.push_back({48, 54, " ---- "});
    }
    row.push_back({55, 64, selectorName(p.relays, relayNames, 8, true)});
    row.push_back({71, 77, selectorName(p.repeatCount, repeatCountNames, 6, false)});
    int type = decimalParse(p.repeatType.view());
    bool known = p.repeatType.view() != selectorOverflowText && type >= 0 && type <= 3;
    // Daily and weekly leave the count visible beside them; an unknown type does too.
    bool showsCount = !known || type == 1 || type == 2;
    // Has to come after the count at 71 to 77: for types 0 and 3 this piece also reaches 77 and
    // covers the count, for the others it stops at 71.
    row.push_back({65, showsCount ? 71 : 77, selectorName(p.repeatType, repeatTypeNames, 5, true)});
    return row;
}

std::string paintRow(const std::vector<RowPiece>& pieces) {
    std::u32string cells(80, U' ');
    for (const RowPiece& piece : pieces) {
        std::u32string text = fromUtf8(piece.text);
        // A text longer than its piece is cut at the right edge; a shorter one is padded with
        // blanks, which also wipe what an earlier piece left there.
        for (int x = piece.left; x < piece.right && x < 80; ++x) {
            size_t at = size_t(x - piece.left);
            cells[size_t(x)] = at < text.size() ? text[at] : U' ';
        }
    }
    return toUtf8(cells);
}
