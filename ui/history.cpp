/*
 * Remembers texts per history id and lets the user pick one for an input line. A click on the
 * icon, or Down in the linked field, records the field's text and runs a modal THistoryWindow; its
 * viewer works on a reversed copy of the history, and on cmOK the chosen text goes into the field.
 * A cmRecordHistory broadcast records the field without opening the list. Icons with the same id
 * share one history, which lasts as long as the program runs.
 */
#include "ui/history.h"

#include <algorithm>
#include <map>

#include "ui/input_line.h"

namespace {
// A history keeps this many texts; older ones are dropped.
constexpr size_t maxHistory = 20;

std::map<uchar, std::vector<std::u32string>>& histories() {
    static std::map<uchar, std::vector<std::u32string>> all;
    return all;
}
}  // namespace

void historyAdd(uchar id, std::u32string_view text) {
    if (text.empty()) return;
    auto& h = histories()[id];
    // Removing equal entries first keeps each text once and makes it the newest. The view must not
    // point into this same history, whose strings are moved here.
    h.erase(std::remove(h.begin(), h.end(), text), h.end());
    h.emplace_back(text);
    if (h.size() > maxHistory) h.erase(h.begin());
}

// An id not used before gets an empty list. The reference stays valid, but later additions change
// what it shows.
const std::vector<std::u32string>& historyList(uchar id) { return histories()[id]; }

THistory::THistory(const TRect& bounds, TInputLine* aLink, uchar aHistoryId)
    : TView(bounds), link(aLink), historyId(aHistoryId) {
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

void THistory::draw(TDrawSurface& s) {
    uchar arrow = getColor(1), sides = getColor(2);
    s.put(0, 0, U'▐', sides);
    s.put(1, 0, U'↓', arrow);
    s.put(2, 0, U'▌', sides);
}

void THistory::open() {
    if (!owner || !link) return;
    link->select();
    // Recorded before the window is built, so a non-empty field text is the first item offered.
    historyAdd(historyId, link->data);
    // Below the field, one column wider on each side, inside the dialog.
    TRect r = link->getBounds();
    // A field at (10, 5)-(30, 6) gives (9, 4)-(31, 12) in a large enough dialog: the frame's top
    // row lies above the field and the items start on the field's own row.
    r.a.x--;
    r.b.x++;
    r.a.y--;
    r.b.y += 7;
    r.intersect(owner->getExtent());
    // Done after the intersection, so a window cut off by the dialog's height still leaves its
    // last row free.
    r.b.y--;
    auto* w = new THistoryWindow(r, historyId);
    if (owner->execView(w) == cmOK) {
        // The selection is read from the window, so this must come before destroy.
        link->setText(w->selection());
        link->selectAll(true);
    }
    destroy(w);
}

void THistory::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    bool opens = event.what == evMouseDown ||
                 (event.what == evKeyDown && event.keyDown.keyCode == kbDown && link && link->isFocused());
    if (opens) {
        clearEvent(event);
        open();
    } else if (event.what == evBroadcast && event.message.command == cmRecordHistory && link) {
        historyAdd(historyId, link->data);
    }
}

THistoryViewer::THistoryViewer(const TRect& bounds, uchar historyId) : TView(bounds) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evMouseWheel;
    const auto& h = historyList(historyId);
    items.assign(h.rbegin(), h.rend());
}

void THistoryViewer::focusItem(int item) {
    if (items.empty()) return;
    // Steps past either end stop at the first or last item, so callers need not check.
    focused = std::max(0, std::min(item, int(items.size()) - 1));
    if (focused < topItem) topItem = focused;
    // With 6 rows, focusing item 8 makes 3 the top item, and 8 is on the last row.
    if (focused >= topItem + size.y) topItem = focused - size.y + 1;
}

void THistoryViewer::draw(TDrawSurface& s) {
    uchar normal = getColor(1), lit = getColor(2);
    for (int y = 0; y < size.y; ++y) {
        int item = topItem + y;
        // In an empty list focused is still 0; the size check keeps that blank row unlit.
        uchar color = item == focused && item < int(items.size()) ? lit : normal;
        s.fill(0, y, size.x, 1, U' ', color);
        if (item < int(items.size())) s.text(1, y, items[size_t(item)], color);
    }
}

void THistoryViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseWheel) {
        focusItem(focused + (event.mouse.wheel == mwUp ? -wheelLines : wheelLines));
        clearEvent(event);
        return;
    }
    if (event.what == evMouseDown) {
        // A click below the last item takes the last one. The focus moves before the modal loop
        // ends, so a double click returns the item under it.
        focusItem(topItem + makeLocal(event.mouse.where).y);
        if (event.mouse.doubleClick && !items.empty()) endModal(cmOK);
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown) return;
    switch (event.keyDown.keyCode) {
    case kbUp: focusItem(focused - 1); break;
    case kbDown: focusItem(focused + 1); break;
    case kbHome: focusItem(0); break;
    case kbEnd: focusItem(int(items.size()) - 1); break;
    // With nothing to choose, Enter cancels, so open() does not replace the field's text with an
    // empty one.
    case kbEnter: endModal(items.empty() ? cmCancel : cmOK); break;
    case kbEsc: endModal(cmCancel); break;
    default: return;
    }
    clearEvent(event);
}

THistoryWindow::THistoryWindow(const TRect& bounds, uchar historyId) : TWindow(bounds, "", 0) {
    flags = wfClose;
    TRect r = getExtent();
    r.grow(-1, -1);
    viewer = new THistoryViewer(r, historyId);
    insert(viewer);
}

std::u32string THistoryWindow::selection() const {
    if (viewer->items.empty()) return {};
    return viewer->items[size_t(viewer->focused)];
}
