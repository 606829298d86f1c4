#include "ui/static_text.h"

#include "ui/group.h"
#include "ui/text.h"

TStaticText::TStaticText(const TRect& bounds, std::string_view text) : TView(bounds), txt(fromUtf8(text)) {}

void TStaticText::setText(std::string_view text) {
    txt = fromUtf8(text);
    rowsWidth = -1;
    drawView();
}

std::vector<TStaticText::Row> TStaticText::layout(std::u32string_view text, int width) {
    std::vector<Row> rows;
    if (width <= 0) return rows;
    size_t i = 0;
    bool center = false;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] == U'\x03') {
            center = true;
            ++i;
        }
        // One row: as many cells as fit (at least one character), broken at the last blank when the
        // line goes on.
        size_t start = i;
        size_t end = i;
        for (int cells = 0; end < n && text[end] != U'\n'; ++end) {
            cells += cellsAt(text, end);
            if (cells > width && end > start) break;
        }
        size_t next = end;
        if (end < n && text[end] != U'\n') {
            size_t blank = end;
            while (blank > start && text[blank] != U' ') --blank;
            if (text[end] == U' ') next = end;
            else if (blank > start) {
                end = blank;
                next = blank;
            }
        }
        std::u32string row(text.substr(start, end - start));
        while (!row.empty() && row.back() == U' ' && next < n && text[next] != U'\n') row.pop_back();
        int col = center ? (width - textWidth(row)) / 2 : 0;
        rows.push_back({row, col < 0 ? 0 : col});
        i = next;
        // Blanks at a break are dropped; a line break ends the centring.
        while (i < n && text[i] == U' ') ++i;
        if (i < n && text[i] == U'\n') {
            ++i;
            center = false;
            if (i == n) rows.push_back({U"", 0});
        }
    }
    return rows;
}

void TStaticText::draw(TDrawSurface& s) {
    uchar attr = getColor(1);
    s.fill(0, 0, size.x, size.y, U' ', attr);
    if (rowsWidth != size.x) {
        rows = layout(txt, size.x);
        rowsWidth = size.x;
    }
    for (int y = 0; y < size.y && y < int(rows.size()); ++y) s.text(rows[y].column, y, rows[y].text, attr);
}

TLabel::TLabel(const TRect& bounds, std::string_view text, TView* aLink) : TStaticText(bounds, text), link(aLink) {
    options |= ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

void TLabel::draw(TDrawSurface& s) {
    // Lit while its control takes the keys: not while the help window is in front of it.
    bool lit = link && link->takesKeys();
    uchar normal = getColor(lit ? 2 : 1);
    uchar hot = getColor(3);
    s.fill(0, 0, size.x, size.y, U' ', normal);
    std::u32string t = txt;
    // The text starts in the second column, so one as wide as the label loses its last character.
    int visible = 0;
    std::u32string cut;
    for (char32_t c : t) {
        if (c != U'~') {
            if (visible >= size.x - 1) break;
            ++visible;
        }
        cut += c;
    }
    s.hotText(1, 0, cut, normal, hot);
}

void TLabel::focusLink(TEvent& event) {
    if (link && (link->options & ofSelectable) && !link->getState(sfDisabled)) link->select();
    clearEvent(event);
}

void TLabel::handleEvent(TEvent& event) {
    TStaticText::handleEvent(event);
    if (event.what == evMouseDown) {
        focusLink(event);
        return;
    }
    if (event.what != evKeyDown) return;
    char32_t hot = hotKey(txt);
    if (!hot) return;
    ushort alt = getAltCode(hot);
    char32_t c = actingChar(event.keyDown);
    bool plain = owner && owner->phase == TGroup::phPostProcess && c && upperCase(c) == hot;
    if ((alt && event.keyDown.keyCode == alt) || plain) focusLink(event);
}
