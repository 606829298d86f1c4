#pragma once
// The cells of the screen as views draw them: one character and one attribute each. A double-width
// character takes two cells: the first holds it, the second is its tail. Combining marks go into the
// cell of the character they are drawn over.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/geometry.h"
#include "ui/keys.h"

// The character of the cell that holds the right half of a double-width character.
inline constexpr char32_t wideTail = 0;

struct TCell {
    using Marks = std::array<char32_t, 2>;
    TCell() = default;
    TCell(char32_t c, uchar a, Marks m = {}) : ch(c), attr(a), marks(m) {}

    char32_t ch = U' ';
    uchar attr = 0x07;
    // Always 0: with no padding of the compiler's, rows are compared as bytes.
    uchar unused[3]{};
    Marks marks{};  // combining marks over ch, in order; 0 after the last
    bool isTail() const { return ch == wideTail; }
    // What the cell shows: its character and marks; nothing for a tail.
    std::u32string glyph() const;
    friend bool operator==(const TCell& a, const TCell& b) {
        return a.ch == b.ch && a.attr == b.attr && a.marks[0] == b.marks[0] && a.marks[1] == b.marks[1];
    }
};
static_assert(std::has_unique_object_representations_v<TCell>, "cells are compared as bytes");

class TScreenBuffer {
public:
    TScreenBuffer(int width, int height) : w(width), h(height), cells(size_t(width) * height) {}
    int width() const { return w; }
    int height() const { return h; }
    TCell& at(int x, int y) { return cells[size_t(y) * w + x]; }
    const TCell& at(int x, int y) const { return cells[size_t(y) * w + x]; }
    void clear() { std::fill(cells.begin(), cells.end(), TCell{}); }
    // Row y the same as in `other`, which has the same width; and taken from it.
    bool sameRow(const TScreenBuffer& other, int y) const {
        return std::memcmp(&at(0, y), &other.at(0, y), sizeof(TCell) * size_t(w)) == 0;
    }
    void copyRow(const TScreenBuffer& other, int y) { std::copy_n(&other.at(0, y), w, &at(0, y)); }

    // Row y as UTF-8 text, from column `from` up to (not including) `to`; to < 0 means the row's end.
    std::string row(int y, int from = 0, int to = -1) const;
    std::vector<std::string> lines() const;

    TPoint cursor;  // screen position of the cursor
    bool cursorVisible = false;
    bool cursorBlock = false;  // overwrite mode shows a block
    // The same cells, and the cursor in the same place and shape when it shows.
    bool sameScreen(const TScreenBuffer& other) const {
        return w == other.w && h == other.h && cells == other.cells && cursorVisible == other.cursorVisible &&
               (!cursorVisible || (cursor == other.cursor && cursorBlock == other.cursorBlock));
    }

private:
    int w, h;
    std::vector<TCell> cells;
};

// Drawing in a view's own coordinates, clipped to what of the view is visible.
class TDrawSurface {
public:
    TDrawSurface(TScreenBuffer& buffer, TPoint origin, TRect clip) : buf(buffer), org(origin), clp(clip) {}

    // Puts one character. A double-width one that does not fit whole is a blank; a combining mark
    // put on its own stands over a blank. Whatever half of a double-width character is left over
    // by the write becomes a blank.
    void put(int x, int y, char32_t ch, uchar attr);
    void setAttr(int x, int y, uchar attr);
    void fill(int x, int y, int w, int h, char32_t ch, uchar attr);
    // Writes text cell by cell, combining marks over the character before them; returns the column
    // after it.
    int text(int x, int y, std::u32string_view s, uchar attr);
    // Writes a text whose parts between tildes take the second attribute.
    int hotText(int x, int y, std::u32string_view s, uchar normal, uchar hot);

    // The surface of a rectangle given in this surface's coordinates.
    TDrawSurface sub(const TRect& r) const;
    // Nothing drawn on it can be seen.
    bool empty() const { return clp.a.x >= clp.b.x || clp.a.y >= clp.b.y; }
    TPoint origin() const { return org; }
    TScreenBuffer& buffer() { return buf; }

private:
    TScreenBuffer& buf;
    TPoint org;  // screen position of the view's (0, 0)
    TRect clp;   // screen cells that may be written

    void putCell(TPoint p, const TCell& cell);
    void addMark(int x, int y, char32_t mark);
    void blank(TPoint p);
};
