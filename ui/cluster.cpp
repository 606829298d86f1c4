/*
 * Lays items out in columns as high as the view and turns clicks, arrows, Space and hot letters
 * into moves of sel and calls of press(). The subclasses decide what value means: the index of the
 * chosen item for radio buttons, one bit per item for check boxes. Drawing and hit testing both
 * take their columns from columnStarts(), so they agree on where an item lies.
 */
#include "ui/cluster.h"

#include <cstring>

#include "ui/group.h"
#include "ui/text.h"

TCluster::TCluster(const TRect& bounds, TSItem* items) : TView(bounds) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    state |= sfCursorVis;
    eventMask |= evMouseUp | evMouseMove;
    // The cluster takes over the chain and deletes it, so the nodes must come from new; next is
    // read before its node goes.
    while (items) {
        strings.push_back(fromUtf8(items->value));
        TSItem* next = items->next;
        delete items;
        items = next;
    }
}

void TCluster::getData(void* rec) { std::memcpy(rec, &value, sizeof value); }

void TCluster::setData(void* rec) {
    std::memcpy(&value, rec, sizeof value);
    sel = 0;
}

// The base class puts sel on item 0; here it moves to the chosen item, unless value is no valid
// index.
void TRadioButtons::setData(void* rec) {
    TCluster::setData(rec);
    sel = value < strings.size() ? value : 0;
}

// Each column is as wide as its longest title plus 6: five cells of marker and one of gap. With
// height 2 and titles of 3, 5 and 4 cells, the columns start at 0 and 11.
std::vector<int> TCluster::columnStarts() const {
    std::vector<int> starts;
    int h = std::max(1, size.y);
    int col = 0;
    for (size_t i = 0; i < strings.size(); i += size_t(h)) {
        starts.push_back(col);
        int longest = 0;
        for (size_t j = i; j < strings.size() && j < i + size_t(h); ++j)
            longest = std::max(longest, cstrlen(strings[j]));
        col += longest + 6;
    }
    return starts;
}

// The item must exist: an empty cluster has no columns to index, hence the check in draw().
TPoint TCluster::itemPosition(int item) const {
    int h = std::max(1, size.y);
    auto starts = columnStarts();
    return {starts[size_t(item / h)], item % h};
}

int TCluster::findItem(TPoint p) const {
    int h = std::max(1, size.y);
    auto starts = columnStarts();
    for (size_t c = 0; c < starts.size(); ++c) {
        // The last column reaches to the view's right edge.
        int next = c + 1 < starts.size() ? starts[c + 1] : size.x;
        if (p.x >= starts[c] && p.x < next) {
            int item = int(c) * h + p.y;
            // The last column may be part empty: with height 3 and 4 items, column 1, row 2 would
            // be item 5, so the answer is -1.
            if (p.y >= 0 && p.y < h && item < int(strings.size())) return item;
        }
    }
    return -1;
}

void TCluster::draw(TDrawSurface& s) {
    bool focused = isFocused();
    uchar normal = getColor(1), selected = getColor(2), hot = getColor(3), disabled = getColor(5);
    s.fill(0, 0, size.x, size.y, U' ', normal);
    auto starts = columnStarts();
    int h = std::max(1, size.y);
    for (int i = 0; i < int(strings.size()); ++i) {
        int c = i / h;
        int x = starts[size_t(c)], y = i % h;
        bool cur = focused && i == sel;
        uchar attr = getState(sfDisabled) ? disabled : cur ? selected : normal;
        if (cur) {
            int next = c + 1 < int(starts.size()) ? starts[size_t(c + 1)] : size.x;
            s.fill(x, y, next - x, 1, U' ', attr);
        }
        s.text(x, y, icon(), attr);
        if (mark(i)) s.put(x + 2, y, markChar(), attr);
        s.hotText(x + 5, y, strings[size_t(i)], attr, hot);
    }
    if (!strings.empty()) {
        TPoint p = itemPosition(sel);
        setCursor(p.x + 2, p.y);
    }
}

void TCluster::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (getState(sfDisabled)) return;
    int n = int(strings.size());
    // Also keeps the arrow keys below from dividing by zero.
    if (n == 0) return;
    int h = std::max(1, size.y);
    if (event.what == evMouseDown) {
        int item = findItem(makeLocal(event.mouse.where));
        if (item >= 0) {
            sel = item;
            TEvent e;
            // sel follows the mouse while it is held, but press() runs only if the button comes up
            // over the item it went down on.
            while (mouseEvent(e, evMouseMove)) {
                int i = findItem(makeLocal(e.mouse.where));
                if (i >= 0) sel = i;
            }
            if (findItem(makeLocal(e.mouse.where)) == item) press(item);
        }
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown) return;
    if (isFocused() && owner && owner->phase == TGroup::phFocused) {
        int to = -1;
        switch (event.keyDown.keyCode) {
        // Up and Down wrap round: with 4 items, Up from 0 gives (0 - 1 + 4) % 4 = 3. Left and
        // Right move a whole column, or stay where there is no item.
        case kbUp: to = (sel - 1 + n) % n; break;
        case kbDown: to = (sel + 1) % n; break;
        case kbRight: to = sel + h < n ? sel + h : sel; break;
        case kbLeft: to = sel - h >= 0 ? sel - h : sel; break;
        }
        if (to >= 0) {
            sel = to;
            movedTo(sel);
            clearEvent(event);
            return;
        }
        if (actingChar(event.keyDown) == U' ') {
            press(sel);
            clearEvent(event);
            return;
        }
    }
    // Hot letters: Alt+letter from anywhere, the plain letter when focused or after the focused view.
    for (int i = 0; i < n; ++i) {
        char32_t hot = hotKey(strings[size_t(i)]);
        if (!hot) continue;
        ushort alt = getAltCode(hot);
        bool plainAllowed = isFocused() || (owner && owner->phase == TGroup::phPostProcess);
        char32_t c = actingChar(event.keyDown);
        bool plain = plainAllowed && c && upperCase(c) == hot;
        // The first item with a matching letter wins, as the event is cleared and the loop left.
        if ((alt && event.keyDown.keyCode == alt) || plain) {
            select();
            sel = i;
            press(i);
            clearEvent(event);
            return;
        }
    }
}
