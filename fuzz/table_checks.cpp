/*
 * Checks a table's rows against the screen and flattens a table into a string that callers compare
 * for equality.
 */
#include "fuzz/table_checks.h"

#include "fuzz/fuzz_check.h"
#include "programs/program_file.h"
#include "programs/program_row.h"
#include "text/utf8.h"

namespace {

// Characters of a UTF-8 text; each takes one column on the screen.
int characterCount(const std::string& text) { return int(fromUtf8(text).size()); }

}  // namespace

void checkRowsFit(const ProgramTable& table) {
    for (int i = 0; i < programCount; ++i) {
        for (const RowPiece& piece : programRowPieces(table[size_t(i)], i)) {
            // `right` is exclusive: a piece from 70 to 80 holds at most ten characters.
            FUZZ_CHECK(piece.left >= 0 && piece.left < piece.right && piece.right <= 80);
            FUZZ_CHECK(characterCount(piece.text) <= piece.right - piece.left);
        }
    }
}

std::string tableImage(const ProgramTable& table) {
    std::string image = formatProgramFile(table);
    // The comma keeps neighbours apart: 1 then 23 and 12 then 3 would both read 123.
    for (const SwitchProgram& p : table)
        forEachValueField(p, [&](const auto& field) { image += std::to_string(field.number) + ','; });
    return image;
}
