/*
 * Lays out one program's row as text pieces at fixed columns and joins such pieces into an
 * 80-column UTF-8 line. The caller passes the function that turns raw time bytes into UTF-8, so
 * the layout needs no code page of its own. Painting first splits each text into characters, puts
 * one character's bytes in each column and joins the columns at the end. Where pieces overlap, the
 * one added later shows.
 */
#include "programs/program_row_text.h"

#include <cstdio>
#include <span>

namespace {

// A name for a selector text: the table's entry, or question marks of the entry's width (keeping
// its leading blank) for a value the table has no name for.
std::string selectorName(const SelectorField& field, std::span<const std::string_view> names, size_t unknownWidth,
                         bool leadingBlank) {
    int value = decimalParse(field.view());
    if (field.view() != selectorOverflowText && value >= 0 && size_t(value) < names.size())
        return std::string(names[size_t(value)]);
    std::string unknown(unknownWidth, '?');
    if (leadingBlank) unknown.front() = ' ';
    return unknown;
}

}  // namespace

std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index, ShowTimeText shown) {
    char number[16];
    std::snprintf(number, sizeof number, " %2d.", index + 1);
    std::vector<RowPiece> row{{7, 11, number}};
    if (!isUsed(p)) {
        // An unused program ends here with two pieces; this one spans all columns from 12 up to
        // 77, so painting leaves blanks after the words.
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
    // The count piece is already in the row, so the right edge chosen here decides whether it
    // stays visible: type 1 ends at 71 beside it, type 0 runs to 77 over it.
    row.push_back({65, showsCount ? 71 : 77, selectorName(p.repeatType, repeatTypeNames, 5, true)});
    return row;
}

namespace {

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        // Bytes of the form 10xxxxxx continue a character, so for C3 B3 (ó) n becomes 2. Starting
        // at 1 keeps the loop moving even on a stray continuation byte.
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string paintRow(const std::vector<RowPiece>& pieces) {
    std::vector<std::string> cells(80, " ");
    for (const RowPiece& piece : pieces) {
        std::vector<std::string> chars = characters(piece.text);
        for (int x = piece.left; x < piece.right && x < 80; ++x) {
            size_t at = size_t(x - piece.left);
            cells[size_t(x)] = at < chars.size() ? chars[at] : " ";
        }
    }
    std::string line;
    // The line has 80 characters but may have more bytes, since a cell can hold several.
    for (const std::string& c : cells) line += c;
    return line;
}
