/*
 * Keeps a value within a range, shows its place between two arrows and moves it by mouse, wheel
 * and keys. The event handler only works out the value wanted and passes it through setValue to
 * setParams, which clamps it and tells the owner of a change. indicator turns the value into a
 * cell, partAt compares a click with that cell, and dragging does the reverse sum.
 */
#include "ui/scroll_bar.h"

#include <algorithm>

#include "ui/group.h"

namespace {
// Arrow back, arrow forward, page area, indicator, page area with nothing to scroll.
constexpr char32_t verticalChars[] = U"▲▼▒■▓";
constexpr char32_t horizontalChars[] = U"◄►▒■▓";
}  // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) { eventMask |= evMouseAuto | evMouseWheel; }

// Two arrows and one cell between them are the least the sums here can work with: a smaller length
// would give the clamp of a drag an upper limit below its lower one.
int TScrollBar::length() const { return std::max(3, vertical() ? size.y : size.x); }

int TScrollBar::indicator() const {
    const int range = maxVal - minVal;
    if (range <= 0) return 1;
    // Half the range is added to round to the nearest cell: 25 in 0 to 100 on 13 cells gives (25 *
    // 10 + 50) / 100 = 3, so cell 4.
    return int((long(value - minVal) * (length() - 3) + range / 2) / range) + 1;
}

void TScrollBar::draw(TDrawSurface& s) {
    const char32_t* chars = vertical() ? verticalChars : horizontalChars;
    const uchar page = getColor(1), arrows = getColor(2), mark = getColor(3);
    const int last = length() - 1;
    auto put = [&](int at, char32_t ch, uchar attr) {
        if (vertical()) s.put(0, at, ch, attr);
        else s.put(at, 0, ch, attr);
    };
    put(0, chars[0], arrows);
    const bool nothingToScroll = maxVal <= minVal;
    for (int at = 1; at < last; ++at) put(at, nothingToScroll ? chars[4] : chars[2], page);
    if (!nothingToScroll) put(indicator(), chars[3], mark);
    put(last, chars[1], arrows);
}

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    // std::clamp needs a minimum no greater than its maximum.
    aMax = std::max(aMax, aMin);
    aValue = std::clamp(aValue, aMin, aMax);
    const bool changed = aValue != value;
    if (changed || aMin != minVal || aMax != maxVal) drawView();
    value = aValue;
    minVal = aMin;
    maxVal = aMax;
    pgStep = aPgStep;
    arStep = aArStep;
    // Sent last, because the owner's handler runs within this call and must find the new values in
    // place. A new range alone is not broadcast unless it pushes the value: 50 under a new maximum
    // of 30 becomes 30 and is.
    if (changed) tellOwner(cmScrollBarChanged);
}

void TScrollBar::tellOwner(ushort command) {
    if (!owner) return;
    TEvent e = messageEvent(evBroadcast, command, this);
    owner->handleEvent(e);
}

int TScrollBar::partAt(TPoint local) const {
    const int mark = vertical() ? local.y : local.x;
    const int last = length() - 1;
    const int base = vertical() ? sbUpArrow : sbLeftArrow;
    // Tested first, as the indicator's cell would otherwise count as page forward. With nothing to
    // scroll indicator() is 1, so the whole page area is page forward.
    if (maxVal > minVal && mark == indicator()) return sbIndicator;
    if (mark < 1) return base;                // arrow back
    if (mark < indicator()) return base + 2;  // page back
    if (mark < last) return base + 3;         // page forward
    return base + 1;                          // arrow forward
}

int TScrollBar::scrollStep(int part) const {
    // Relies on the numbering of the sb constants: in each group of four the arrows come before
    // the pages, and even numbers go back. sbPageUp is 6, so 6 % 4 = 2 picks pgStep and the even
    // number makes it negative.
    const int step = (part % 4 < 2) ? arStep : pgStep;
    return (part % 2 == 0) ? -step : step;
}

void TScrollBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseWheel) {
        // A turn down goes forward: lines on a vertical bar, one step on a horizontal one.
        const int step = vertical() ? wheelLines * arStep : arStep;
        setValue(value + (event.mouse.wheel == mwUp ? -step : step));
        clearEvent(event);
        return;
    }
    if (event.what == evMouseDown) {
        tellOwner(cmScrollBarClicked);  // the view it scrolls takes the focus
        const int part = partAt(makeLocal(event.mouse.where));
        if (part == sbIndicator) {
            // Drag the indicator; the value follows its cell.
            TEvent e = event;
            do {
                const TPoint p = makeLocal(e.mouse.where);
                const int cell = std::clamp(vertical() ? p.y : p.x, 1, length() - 2);
                const int cells = length() - 3;
                // On 13 cells over 0 to 100, cell 4 gives (3 * 100 + 5) / 10 = 30, which
                // indicator() puts in cell 4 again. A bar of three cells has one place for the
                // indicator, so there is nothing to divide by and the value stays.
                if (cells > 0) setValue(minVal + ((cell - 1) * (maxVal - minVal) + cells / 2) / cells);
            } while (mouseEvent(e, evMouseMove));
        } else {
            // One step now, and one more for each repeat while the button is held on the same part.
            setValue(value + scrollStep(part));
            TEvent e;
            while (mouseEvent(e, evMouseAuto))
                if (mouseInView(e.mouse.where) && partAt(makeLocal(e.mouse.where)) == part)
                    setValue(value + scrollStep(part));
        }
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown || !getState(sfVisible)) return;
    int to;
    const ushort key = event.keyDown.keyCode;
    if (vertical()) {
        switch (key) {
        case kbUp: to = value - arStep; break;
        case kbDown: to = value + arStep; break;
        case kbPgUp: to = value - pgStep; break;
        case kbPgDn: to = value + pgStep; break;
        case kbCtrlPgUp: to = minVal; break;
        case kbCtrlPgDn: to = maxVal; break;
        default: return;
        }
    } else {
        switch (key) {
        case kbLeft: to = value - arStep; break;
        case kbRight: to = value + arStep; break;
        case kbCtrlLeft: to = value - pgStep; break;
        case kbCtrlRight: to = value + pgStep; break;
        case kbHome: to = minVal; break;
        case kbEnd: to = maxVal; break;
        default: return;
        }
    }
    // The target may lie outside the range, as setValue clamps it. The key is used up even at the
    // end of the range, where nothing moves; keys of the other direction have returned above with
    // the event untouched.
    setValue(to);
    clearEvent(event);
}
