#include "ui/screen_buffer.h"

#include <algorithm>

#include "ui/text.h"

std::string TScreenBuffer::row(int y, int from, int to) const {
    std::u32string s;
    if (to < 0 || to > w) to = w;
    for (int x = std::max(0, from); x < to; ++x) s += at(x, y).ch;
    return toUtf8(s);
}

std::vector<std::string> TScreenBuffer::lines() const {
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) out.push_back(row(y));
    return out;
}

void TDrawSurface::put(int x, int y, char32_t ch, uchar attr) {
    TPoint p{org.x + x, org.y + y};
    if (!clp.contains(p)) return;
    buf.at(p.x, p.y) = TCell{ch, attr};
}

void TDrawSurface::setAttr(int x, int y, uchar attr) {
    TPoint p{org.x + x, org.y + y};
    if (!clp.contains(p)) return;
    buf.at(p.x, p.y).attr = attr;
}

void TDrawSurface::fill(int x, int y, int w, int h, char32_t ch, uchar attr) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) put(x + i, y + j, ch, attr);
}

int TDrawSurface::text(int x, int y, std::u32string_view s, uchar attr) {
    for (char32_t c : s) put(x++, y, c, attr);
    return x;
}

int TDrawSurface::hotText(int x, int y, std::u32string_view s, uchar normal, uchar hot) {
    bool lit = false;
    for (char32_t c : s) {
        if (c == U'~') {
            lit = !lit;
            continue;
        }
        put(x++, y, c, lit ? hot : normal);
    }
    return x;
}

TDrawSurface TDrawSurface::sub(const TRect& r) const {
    TRect abs = r;
    abs.move(org.x, org.y);
    TRect c = abs;
    c.intersect(clp);
    return TDrawSurface(buf, abs.a, c);
}
