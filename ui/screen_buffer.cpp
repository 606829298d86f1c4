/*
 * Writes characters into a grid of cells through surfaces that shift a view's coordinates to the
 * screen and cut them to a clip. hotText splits its string into runs for text, which writes
 * through put or straight through putCell. putCell blanks the half that a write would leave alone,
 * and fill does the same at both ends of a row. Surfaces made by sub share the buffer by
 * reference, so it must outlive them.
 */
#include "ui/screen_buffer.h"

#include <algorithm>

#include "ui/text.h"

std::u32string TCell::glyph() const {
    if (isTail()) return {};
    std::u32string g(1, ch);
    for (char32_t m : marks)
        if (m) g += m;
    return g;
}

std::string TScreenBuffer::row(int y, int from, int to) const {
    std::u32string s;
    if (to < 0 || to > w) to = w;
    for (int x = std::max(0, from); x < to; ++x) s += at(x, y).glyph();
    return toUtf8(s);
}

std::vector<std::string> TScreenBuffer::lines() const {
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) out.push_back(row(y));
    return out;
}

void TDrawSurface::blank(TPoint p) {
    TCell& c = buf.at(p.x, p.y);
    c = TCell{U' ', c.attr};
}

void TDrawSurface::putCell(TPoint p, const TCell& cell) {
    // A half of a double-width character that this write takes away from its other half.
    if (buf.at(p.x, p.y).isTail() && p.x > 0) blank({p.x - 1, p.y});
    // This neighbour may lie outside the clip: only the buffer's edge limits the repair.
    if (p.x + 1 < buf.width() && buf.at(p.x + 1, p.y).isTail()) blank({p.x + 1, p.y});
    buf.at(p.x, p.y) = cell;
}

void TDrawSurface::put(int x, int y, char32_t ch, uchar attr) {
    TPoint p{org.x + x, org.y + y};
    if (ch == wideTail) ch = U' ';
    if (isEscapedByte(ch)) ch = U'\uFFFD';
    int width = charWidth(ch);
    if (width == 2) {
        TPoint tail{p.x + 1, p.y};
        if (clp.contains(p) && clp.contains(tail)) {
            // The left half goes first: written after its tail, it would find that tail to its
            // right and blank it.
            putCell(p, TCell{ch, attr});
            putCell(tail, TCell{wideTail, attr});
            return;
        }
        ch = U' ';
        // The blank goes to the half inside the clip: with columns 0 to 79 visible, a character at
        // 79 blanks 79 and one at -1 blanks 0.
        if (!clp.contains(p)) p = tail;
    }
    if (!clp.contains(p)) return;
    if (width == 0) putCell(p, TCell{U' ', attr, {ch, 0}});
    else putCell(p, TCell{ch, attr});
}

void TDrawSurface::addMark(int x, int y, char32_t mark) {
    TPoint p{org.x + x, org.y + y};
    if (!clp.contains(p)) return;
    TCell& c = buf.at(p.x, p.y);
    if (c.isTail()) return;
    // There is room for two marks; a third finds no free place and is dropped.
    for (char32_t& m : c.marks) {
        if (m == 0) {
            m = mark;
            return;
        }
    }
}

void TDrawSurface::setAttr(int x, int y, uchar attr) {
    TPoint p{org.x + x, org.y + y};
    if (!clp.contains(p)) return;
    buf.at(p.x, p.y).attr = attr;
}

void TDrawSurface::fill(int x, int y, int w, int h, char32_t ch, uchar attr) {
    int width = charWidth(ch);
    if (width != 1 || ch == wideTail || isEscapedByte(ch)) {
        int step = std::max(1, width);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; i += step) put(x + i, y + j, ch, attr);
        return;
    }
    // A character of one cell, row by row: the views fill most of the screen so, at every draw.
    TRect r(org.x + x, org.y + y, org.x + x + w, org.y + y + h);
    r.intersect(clp);
    // With no column left there is no cell at r.a.x to look up; with no row left the loop does not
    // run.
    if (r.a.x >= r.b.x) return;
    const TCell cell{ch, attr};
    for (int row = r.a.y; row < r.b.y; ++row) {
        // Only a double-width character across either end loses its other half.
        if (buf.at(r.a.x, row).isTail() && r.a.x > 0) blank({r.a.x - 1, row});
        if (r.b.x < buf.width() && buf.at(r.b.x, row).isTail()) blank({r.b.x, row});
        std::fill_n(&buf.at(r.a.x, row), r.b.x - r.a.x, cell);
    }
}

// Clipped characters still move the column on, so the result does not depend on what is visible.
int TDrawSurface::text(int x, int y, std::u32string_view s, uchar attr) {
    bool started = false;
    int last = x;  // the column of the character a mark goes over
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Most text is Latin: one cell each, with nothing joined on.
        if (c != wideTail && c < 0x300 && !isJoined(s, i)) {
            const TPoint p{org.x + x, org.y + y};
            if (clp.contains(p)) putCell(p, TCell{c, attr});
            started = true;
            last = x++;
            continue;
        }
        int width = charWidth(c);
        // What is joined on is drawn with the character before it; a joiner never stands alone.
        if (isJoined(s, i) && (started || width == 0)) continue;
        if (width == 0 && started) {
            addMark(last, y, c);
            continue;
        }
        put(x, y, c, attr);
        started = true;
        last = x;
        x += std::max(1, width);
    }
    return x;
}

int TDrawSurface::hotText(int x, int y, std::u32string_view s, uchar normal, uchar hot) {
    bool lit = false;
    size_t start = 0;
    // The end of the string closes the last run as a tilde would: "~F~ile" gives an empty normal
    // run, "F" hot and "ile" normal.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != U'~') continue;
        x = text(x, y, s.substr(start, i - start), lit ? hot : normal);
        lit = !lit;
        start = i + 1;
    }
    return x;
}

TDrawSurface TDrawSurface::sub(const TRect& r) const {
    TRect abs = r;
    abs.move(org.x, org.y);
    // Only the clip shrinks; the origin stays at the rectangle's own corner, even when that is cut
    // off, so the view's coordinates do not shift.
    TRect c = abs;
    c.intersect(clp);
    return TDrawSurface(buf, abs.a, c);
}
