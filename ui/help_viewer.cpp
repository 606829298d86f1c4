/*
 * Draws a topic in a scrolled view and follows its cross references. switchToTopic replaces the
 * topic, goes back to the top and calls layOut, which wraps the text and gives the scroll bars
 * their new ranges. With bars present, their values decide the position: scrollTo sets the bars,
 * and their cmScrollBarChanged broadcast brings the values back into delta. Drawing and mouse hits
 * both use delta to go between view and topic coordinates.
 */
#include "ui/help_viewer.h"

#include <algorithm>

#include "ui/text.h"

THelpViewer::THelpViewer(const TRect& bounds, TScrollBar* hBar, TScrollBar* vBar, std::unique_ptr<THelpFile> aFile,
                         int context)
    : TView(bounds), hScrollBar(hBar), vScrollBar(vBar), file(std::move(aFile)) {
    options |= ofSelectable;
    eventMask |= evBroadcast | evMouseWheel;
    switchToTopic(context);
}

void THelpViewer::switchToTopic(int context) {
    // Without a file the missing-topic text is used, so current is set before anything below reads
    // it.
    current = file ? file->getTopic(context) : THelpTopic::missing();
    delta = {0, 0};
    selectedRef = current->numRefs() > 0 ? 0 : -1;
    layOut();
}

void THelpViewer::layOut() {
    drawView();
    // Wrapping must come first: the line count and widest line used for the bars depend on it. For
    // example, 40 lines in 16 rows scroll as far as 24.
    current->setWidth(size.x);
    // The bars keep the position where the new extent allows and report it back.
    int x = delta.x, y = delta.y;
    // Both positions were copied beforehand because a change broadcast by this bar makes
    // handleEvent reload delta.y from the other bar, which still holds its old value.
    if (hScrollBar) hScrollBar->setParams(x, 0, current->maxLineLength() - size.x, size.x - 1, 1);
    if (vScrollBar) vScrollBar->setParams(y, 0, current->numLines() - size.y, size.y - 1, 1);
    delta = {hScrollBar ? hScrollBar->value : x, vScrollBar ? vScrollBar->value : y};
}

void THelpViewer::scrollTo(int x, int y) {
    // The bars clamp the values and report back through cmScrollBarChanged.
    drawView();
    // Without a bar only the lower limit is kept.
    if (hScrollBar) hScrollBar->setValue(x);
    else delta.x = std::max(0, x);
    if (vScrollBar) vScrollBar->setValue(y);
    else delta.y = std::max(0, y);
}

void THelpViewer::selectRef(int index) {
    selectedRef = index;
    auto spot = current->refSpot(index);
    // A reference without a spot stays selected, but the view does not move.
    if (!spot) return;
    int x = delta.x, y = delta.y;
    if (spot->line < y) y = spot->line;
    if (spot->line >= y + size.y) y = spot->line - size.y + 1;
    if (spot->column < x) x = spot->column;
    if (spot->column + spot->length > x + size.x) x = spot->column + spot->length - size.x;
    scrollTo(x, y);
}

int THelpViewer::refAt(TPoint local) const {
    // The click is moved into topic coordinates; where references overlap, the lower index wins.
    int line = local.y + delta.y, column = local.x + delta.x;
    for (int i = 0; i < current->numRefs(); ++i) {
        auto spot = current->refSpot(i);
        if (spot && spot->line == line && column >= spot->column && column < spot->column + spot->length) return i;
    }
    return -1;
}

void THelpViewer::draw(TDrawSurface& s) {
    uchar normal = getColor(1), reference = getColor(2), chosen = getColor(3);
    for (int row = 0; row < size.y; ++row) {
        s.fill(0, row, size.x, 1, U' ', normal);
        // Drawn from its first cell on: the cells left of the view are clipped away.
        s.text(-delta.x, row, fromUtf8(current->getLine(row + delta.y)), normal);
    }
    for (int i = 0; i < current->numRefs(); ++i) {
        auto spot = current->refSpot(i);
        if (!spot || spot->line < delta.y || spot->line >= delta.y + size.y) continue;
        // The selection shows only while the viewer has the focus.
        uchar attr = (i == selectedRef && isFocused()) ? chosen : reference;
        for (int k = 0; k < spot->length; ++k) s.setAttr(spot->column + k - delta.x, spot->line - delta.y, attr);
    }
}

void THelpViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    int refs = current->numRefs();
    switch (event.what) {
    case evKeyDown:
        switch (event.keyDown.keyCode) {
        case kbTab:
            if (refs > 0) selectRef((selectedRef + 1) % refs);
            break;
        case kbShiftTab:
            // Adding refs keeps the remainder from going negative: of 3 references, 0 steps back
            // to (0 - 1 + 3) % 3 = 2.
            if (refs > 0) selectRef((selectedRef - 1 + refs) % refs);
            break;
        case kbEnter:
            // The target is passed by value, so it outlasts the topic that switchToTopic replaces.
            if (selectedRef >= 0) switchToTopic(current->crossRef(selectedRef).target);
            break;
        // Other keys stay uncleared for the views around this one; THelpWindow acts on Esc.
        default: return;
        }
        clearEvent(event);
        break;
    case evMouseWheel:
        scrollTo(delta.x, delta.y + (event.mouse.wheel == mwUp ? -wheelLines : wheelLines));
        clearEvent(event);
        break;
    case evMouseDown: {
        int hit = refAt(makeLocal(event.mouse.where));
        if (hit >= 0) {
            selectedRef = hit;
            switchToTopic(current->crossRef(hit).target);
        }
        clearEvent(event);
        break;
    }
    case evBroadcast:
        if (event.message.command == cmScrollBarChanged &&
            (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
            if (hScrollBar) delta.x = hScrollBar->value;
            if (vScrollBar) delta.y = vScrollBar->value;
            drawView();
        }
        break;
    }
}
