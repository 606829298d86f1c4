#include "programs/program_row.h"

#include "ui/text.h"

namespace {
std::string shownAsCp437(std::string_view bytes) { return toUtf8(fromCp437(bytes)); }
}  // namespace

std::vector<RowPiece> programRowPieces(const SwitchProgram& p, int index) {
    return programRowPieces(p, index, shownAsCp437);
}
