/*
 * Fills a small screen with centred rows that tell the needed size, the present one and the hint.
 * The texts are wrapped to the width first, since the number of rows they take decides which of
 * them fit the height. Widths count characters, one to a cell.
 */
#include "ui/screen_size_notice.h"

#include <string>
#include <vector>

#include "ui/text.h"

namespace {
// A size in one piece: its blanks do not break.
std::u32string sizeText(TPoint p) {
    return fromUtf8(std::to_string(p.x)) + U"\u00A0x\u00A0" + fromUtf8(std::to_string(p.y));
}

// The rows of `text` broken at its blanks to `width`; a word longer than the width is cut.
std::vector<std::u32string> wrapped(const std::u32string& text, int width) {
    std::vector<std::u32string> rows;
    std::u32string row;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(U' ', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string word = text.substr(start, end - start).substr(0, size_t(width));
        // At width 20, "Szükséges méret:" takes 16 and a size such as 80 x 25 takes 7; with the
        // blank between them that is 24, so the size starts a new row.
        if (!row.empty() && int(row.size() + 1 + word.size()) > width) {
            rows.push_back(row);
            row.clear();
        }
        row += (row.empty() ? U"" : U" ") + word;
        start = end + 1;
    }
    // An empty text still gives one empty row, which is why the caller tests for an empty hint
    // itself.
    rows.push_back(row);
    return rows;
}
}  // namespace

void drawScreenSizeNotice(TScreenBuffer& screen, TPoint needed, std::u32string_view hint) {
    int w = screen.width(), h = screen.height();
    std::vector<std::u32string> heading = wrapped(U"A képernyö túl kicsi !", w);
    std::vector<std::u32string> sizes = wrapped(U"Szükséges méret: " + sizeText(needed), w);
    for (const std::u32string& r : wrapped(U"Jelenlegi méret: " + sizeText({w, h}), w)) sizes.push_back(r);
    std::vector<std::u32string> hints = hint.empty() ? std::vector<std::u32string>{} : wrapped(std::u32string(hint), w);
    // On a very small screen the sizes come first, then the way out.
    if (int(sizes.size() + hints.size()) > h) hints.clear();
    // With one heading row, two rows of sizes and one hint, a height of 3 keeps the sizes and the
    // hint and drops the heading.
    std::vector<std::u32string> rows =
        int(heading.size() + sizes.size() + hints.size()) <= h ? heading : std::vector<std::u32string>{};
    // This is 0 when the heading was dropped, so no row takes its attribute.
    size_t first = rows.size();
    rows.insert(rows.end(), sizes.begin(), sizes.end());
    rows.insert(rows.end(), hints.begin(), hints.end());
    screen.clear();
    screen.cursorVisible = false;
    int top = std::max(0, (h - int(rows.size())) / 2);
    for (size_t i = 0; i < rows.size() && top + int(i) < h; ++i) {
        const std::u32string& row = rows[i];
        int left = std::max(0, (w - int(row.size())) / 2);
        for (size_t k = 0; k < row.size() && left + int(k) < w; ++k) {
            TCell& c = screen.at(left + int(k), top + int(i));
            c.ch = row[k] == U'\u00A0' ? U' ' : row[k];
            c.attr = i < first ? 0x0F : 0x07;
        }
    }
}
