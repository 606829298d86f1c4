#include "scroll_bar.h"

#include "group.h"

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) { eventMask |= evMouseUp | evMouseMove | evMouseAuto; }

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    if (aMax < aMin) aMax = aMin;
    aValue = std::max(aMin, std::min(aValue, aMax));
    bool changed = aValue != value;
    value = aValue;
    minVal = aMin;
    maxVal = aMax;
    pgStep = aPgStep;
    arStep = aArStep;
    if (changed) broadcast(cmScrollBarChanged);
}

void TScrollBar::broadcast(ushort command) {
    if (!owner) return;
    TEvent e;
    e.what = evBroadcast;
    e.message.command = command;
    e.message.infoPtr = this;
    owner->handleEvent(e);
}

int TScrollBar::getPos() const {
    int range = maxVal - minVal;
    if (range == 0) return 1;
    return ((value - minVal) * (length() - 3) + range / 2) / range + 1;
}

void TScrollBar::draw(TDrawSurface& s) {
    const char32_t* chars = vertical() ? U"▲▼▒■▓" : U"◄►▒■▓";
    uchar page = getColor(1), arrows = getColor(2), mark = getColor(3);
    int n = length();
    auto put = [&](int i, char32_t c, uchar a) { vertical() ? s.put(0, i, c, a) : s.put(i, 0, c, a); };
    put(0, chars[0], arrows);
    bool scrolls = maxVal > minVal;
    for (int i = 1; i < n - 1; ++i) put(i, scrolls ? chars[2] : chars[4], page);
    if (scrolls) put(getPos(), chars[3], mark);
    put(n - 1, chars[1], arrows);
}

TScrollBar::Part TScrollBar::partAt(TPoint p) const {
    if (!getExtent().contains(p)) return outside;
    int at = vertical() ? p.y : p.x;
    if (at == 0) return arrowBack;
    if (at == length() - 1) return arrowForward;
    if (maxVal == minVal) return outside;
    int pos = getPos();
    if (at == pos) return indicator;
    return at < pos ? pageBack : pageForward;
}

int TScrollBar::stepOf(Part part) const {
    switch (part) {
    case arrowBack: return -arStep;
    case arrowForward: return arStep;
    case pageBack: return -pgStep;
    case pageForward: return pgStep;
    default: return 0;
    }
}

void TScrollBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseDown) {
        broadcast(cmScrollBarClicked);
        TPoint p = makeLocal(event.mouse.where);
        Part part = partAt(p);
        if (part == indicator) {
            // Drag the indicator; the value follows its cell.
            TEvent e;
            while (mouseEvent(e, evMouseMove)) {
                TPoint q = makeLocal(e.mouse.where);
                int cells = length() - 3;
                int at = std::max(1, std::min((vertical() ? q.y : q.x), length() - 2));
                if (cells > 0) setValue(minVal + ((at - 1) * (maxVal - minVal) + cells / 2) / cells);
            }
        } else if (part != outside) {
            // Arrows and page areas repeat while held over the same part.
            setValue(value + stepOf(part));
            TEvent e;
            while (mouseEvent(e, evMouseAuto | evMouseMove))
                if (e.what == evMouseAuto && partAt(makeLocal(e.mouse.where)) == part) setValue(value + stepOf(part));
        }
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown || !getState(sfVisible)) return;
    ushort k = event.keyDown.keyCode;
    int v = value;
    if (vertical()) {
        if (k == kbUp) v -= arStep;
        else if (k == kbDown) v += arStep;
        else if (k == kbPgUp) v -= pgStep;
        else if (k == kbPgDn) v += pgStep;
        else if (k == kbCtrlPgUp) v = minVal;
        else if (k == kbCtrlPgDn) v = maxVal;
        else return;
    } else {
        if (k == kbLeft) v -= arStep;
        else if (k == kbRight) v += arStep;
        else if (k == kbCtrlLeft) v -= pgStep;
        else if (k == kbCtrlRight) v += pgStep;
        else if (k == kbHome) v = minVal;
        else if (k == kbEnd) v = maxVal;
        else return;
    }
    setValue(v);
    clearEvent(event);
}
