#include "cli/program_listing.h"

#include <array>
#include <string_view>
#include <vector>

#include "programs/program_row.h"

namespace {

constexpr size_t rowStart = 7;  // the column of the number; the radio buttons stand before it

// Columns of the row after the number, by the column they start at: on day, on time, off day,
// off time, pulse, relays, repeat type, repeat count.
constexpr std::array<int, 8> columnStarts = {12, 23, 30, 41, 48, 55, 65, 71};

constexpr const char* csvHeader =
    "Program,Bekapcsolás napja,Bekapcsolás ideje,Kikapcsolás napja,Kikapcsolás ideje,Idözítés,Relé,Ismétlés,"
    "Ismétlés száma\n";

std::string_view trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A piece that a later one lies over entirely is not seen.
bool hidden(const std::vector<RowPiece>& pieces, size_t i) {
    for (size_t j = i + 1; j < pieces.size(); ++j)
        if (pieces[j].left <= pieces[i].left && pieces[j].right >= pieces[i].right) return true;
    return false;
}

}  // namespace

std::string listingRows(const ProgramTable& table) {
    std::string out;
    for (int i = 0; i < programCount; ++i) {
        std::string row = paintRow(programRowPieces(table[size_t(i)], i));
        row.erase(0, rowStart);  // blank cells, one byte each
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + '\n';
    }
    return out;
}

std::string listingCsv(const ProgramTable& table) {
    std::string out = csvHeader;
    for (int i = 0; i < programCount; ++i) {
        std::vector<RowPiece> pieces = programRowPieces(table[size_t(i)], i);
        std::array<std::string, columnStarts.size()> columns;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].left < columnStarts[0] || hidden(pieces, k)) continue;  // the number is written below
            size_t column = 0;
            while (column + 1 < columns.size() && columnStarts[column + 1] <= pieces[k].left) ++column;
            columns[column] += pieces[k].text;
        }
        out += std::to_string(i + 1);
        for (const std::string& c : columns) {
            out += ',';
            out += csvField(trimmed(c));
        }
        out += '\n';
    }
    return out;
}
