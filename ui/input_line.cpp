/*
 * Edits one line of text held as UTF-32 and exchanges it with a fixed-size code page 437 record.
 * handleEvent tries a key as a movement, then as an edit, then as typed text, and clears the event
 * once one of them takes it; a mouse press goes to handleMouse instead. These paths share curPos,
 * the half-open selection from selStart to selEnd, and firstPos, the first character shown. After
 * curPos moves, adjustFirst shifts firstPos so that the cursor stays in view.
 */
#include "ui/input_line.h"

#include <cstring>

#include "ui/text.h"

TInputLine::TInputLine(const TRect& bounds, int aMaxLen) : TView(bounds), maxLen(aMaxLen) {
    options |= ofSelectable | ofFirstClick;
    state |= sfCursorVis;
    eventMask |= evMouseUp | evMouseMove;
}

void TInputLine::getData(void* rec) {
    auto* out = static_cast<char*>(rec);
    // Zeroing the whole record first supplies the terminator: the loop stops at maxLen - 1 bytes,
    // so with maxLen 4 at most three characters are written.
    std::memset(out, 0, size_t(maxLen));
    int n = 0;
    for (char32_t c : data) {
        if (n >= maxLen - 1) break;
        int b = unicodeToCp437(c);
        out[n++] = char(b < 0 ? '?' : b);
    }
}

void TInputLine::setData(void* rec) {
    const char* in = static_cast<const char*>(rec);
    // The scan stops at maxLen - 1 bytes, so a record without a terminating zero is not read past
    // its end.
    size_t n = strnlen(in, size_t(maxLen > 0 ? maxLen - 1 : 0));
    setText(fromCp437(std::string_view(in, n)));
}

void TInputLine::setText(std::u32string_view text) {
    data = std::u32string(text.substr(0, size_t(std::max(0, maxLen - 1))));
    selectAll(isFocused());
}

// The cursor goes to the end of the text whether the selection is set or dropped; adjustFirst then
// scrolls right from 0 just as far as a long text needs.
void TInputLine::selectAll(bool enable) {
    drawView();
    selStart = 0;
    selEnd = enable ? int(data.size()) : 0;
    curPos = int(data.size());
    firstPos = 0;
    anchor = -1;
    adjustFirst();
}

void TInputLine::setState(ushort aState, bool enable) {
    TView::setState(aState, enable);
    if (aState == sfSelected) selectAll(enable);
}

bool TInputLine::accepts(char32_t c) const { return unicodeToCp437(c) >= 0x20; }

// With a base letter, one combining mark and an x, position 0 leads to 2, since the mark takes no
// cells.
int TInputLine::nextPos(int pos) const {
    int n = int(data.size());
    if (pos < n) ++pos;
    while (pos < n && cellsAt(data, size_t(pos)) == 0) ++pos;
    return pos;
}

int TInputLine::prevPos(int pos) const {
    if (pos > 0) --pos;
    while (pos > 0 && cellsAt(data, size_t(pos)) == 0) --pos;
    return pos;
}

int TInputLine::wordLeft() const {
    int p = curPos;
    while (p > 0 && data[size_t(p - 1)] == U' ') --p;
    while (p > 0 && data[size_t(p - 1)] != U' ') --p;
    return p;
}

int TInputLine::wordRight() const {
    int p = curPos, n = int(data.size());
    while (p < n && data[size_t(p)] != U' ') ++p;
    while (p < n && data[size_t(p)] == U' ') ++p;
    return p;
}

int TInputLine::cells(int from, int to) const {
    return textWidth(std::u32string_view(data).substr(size_t(from), size_t(to - from)));
}

// With size.x 10 there are 8 text cells: nine one-cell characters before the cursor exceed them,
// so firstPos goes from 0 to 1 and the cursor lands in column 9.
void TInputLine::adjustFirst() {
    // The cursor may stand in the cell after the last one shown.
    int visible = std::max(1, size.x - 2);
    if (curPos < firstPos) firstPos = curPos;
    while (firstPos < curPos && cells(firstPos, curPos) > visible) firstPos = nextPos(firstPos);
}

void TInputLine::draw(TDrawSurface& s) {
    // The field may have become narrower since the cursor last moved.
    adjustFirst();
    bool active = isFocused();
    uchar field = getColor(active ? 2 : 1);
    uchar sel = getColor(3);
    uchar arrows = getColor(4);
    s.fill(0, 0, size.x, size.y, U' ', field);
    int end = 1 + std::max(0, size.x - 2);
    int x = 1, pos = firstPos, n = int(data.size());
    while (pos < n) {
        int next = nextPos(pos);
        int width = cells(pos, next);
        // A two-cell character that would cross the right edge is left out whole; pos then stays
        // below n, which brings up the right arrow.
        if (x + width > end) break;
        bool selected = active && pos >= selStart && pos < selEnd;
        s.text(x, 0, std::u32string_view(data).substr(size_t(pos), size_t(next - pos)), selected ? sel : field);
        x += width;
        pos = next;
    }
    if (firstPos > 0) s.put(0, 0, U'◄', arrows);
    if (pos < n) s.put(size.x - 1, 0, U'►', arrows);
    setCursor(1 + cells(firstPos, curPos), 0);
    // This reaches the override above, which touches the selection for sfSelected alone, so
    // drawing does not disturb it.
    if (active) setState(sfCursorIns, !insertMode);
}

void TInputLine::deleteSelect() {
    if (selStart < selEnd) {
        data.erase(size_t(selStart), size_t(selEnd - selStart));
        curPos = selStart;
    }
    selStart = selEnd = 0;
}

void TInputLine::erase(int from, int to) {
    data.erase(size_t(from), size_t(to - from));
    curPos = from;
}

int TInputLine::mousePos(const TEvent& event) const {
    int cell = makeLocal(event.mouse.where).x - 1;
    int pos = firstPos;
    // Left of the text the position goes back one character a cell, so that a drag scrolls.
    for (; cell < 0 && pos > 0; ++cell) pos = prevPos(pos);
    // A click on the right half of a two-cell character leaves cell 1 below width 2, so the
    // position is the one before that character.
    while (cell > 0 && pos < int(data.size())) {
        int next = nextPos(pos);
        int width = cells(pos, next);
        if (cell < width) break;
        cell -= width;
        pos = next;
    }
    return pos;
}

void TInputLine::handleMouse(TEvent& event) {
    if (event.mouse.doubleClick) {
        selectAll(true);
    } else {
        curPos = mousePos(event);
        selStart = selEnd = curPos;
        int start = curPos;
        TEvent e;
        while (mouseEvent(e, evMouseMove)) {
            curPos = mousePos(e);
            selStart = std::min(start, curPos);
            selEnd = std::max(start, curPos);
            adjustFirst();
        }
    }
    adjustFirst();
    clearEvent(event);
}

// With "hello" wholly selected and the cursor at 5, Shift+Left fixes the anchor at 0 and leaves 0
// to 4 selected.
void TInputLine::moveTo(int to, bool shift) {
    to = std::max(0, std::min(to, int(data.size())));
    if (!shift) {
        anchor = -1;
        curPos = to;
        selStart = selEnd = 0;
        return;
    }
    // A selection made before (the whole text on taking the focus) is extended from its far end.
    if (anchor < 0) anchor = selStart < selEnd ? (curPos == selStart ? selEnd : selStart) : curPos;
    curPos = to;
    selStart = std::min(anchor, curPos);
    selEnd = std::max(anchor, curPos);
}

bool TInputLine::moveKey(ushort key, bool shift) {
    switch (key) {
    case kbLeft: moveTo(prevPos(curPos), shift); return true;
    case kbRight: moveTo(nextPos(curPos), shift); return true;
    case kbHome: moveTo(0, shift); return true;
    case kbEnd: moveTo(int(data.size()), shift); return true;
    case kbCtrlLeft: moveTo(wordLeft(), shift); return true;
    case kbCtrlRight: moveTo(wordRight(), shift); return true;
    default: return false;
    }
}

bool TInputLine::editKey(ushort key) {
    switch (key) {
    case kbBack:
        if (selStart < selEnd) deleteSelect();
        else if (curPos > 0) erase(prevPos(curPos), curPos);
        break;
    case kbDel:
        if (selStart < selEnd) deleteSelect();
        else if (curPos < int(data.size())) erase(curPos, nextPos(curPos));
        break;
    // Returns before the anchor reset, since switching modes leaves the text and the selection as
    // they were.
    case kbIns: insertMode = !insertMode; return true;
    case kbCtrlY:
        data.clear();
        curPos = 0;
        selStart = selEnd = 0;
        break;
    default: return false;
    }
    anchor = -1;
    return true;
}

bool TInputLine::typeKey(const KeyDownEvent& key) {
    char32_t c = key.charCode;
    if (c < U' ' || !accepts(c) || (key.controlKeyState & (kbAltShift | kbCtrlShift))) return false;
    // The selection goes before the length is tested, so typing over selected text works in a full
    // field. With nothing selected, a full field in insert mode drops the character, yet the key
    // still counts as handled.
    deleteSelect();
    anchor = -1;
    if (!insertMode && curPos < int(data.size())) {
        // Overwriting replaces the character under the cursor with the marks over it.
        erase(curPos, nextPos(curPos));
        data.insert(size_t(curPos++), 1, c);
    } else if (int(data.size()) < maxLen - 1) {
        data.insert(size_t(curPos++), 1, c);
    }
    return true;
}

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!isFocused()) return;
    if (event.what == evMouseDown) {
        handleMouse(event);
        return;
    }
    if (event.what != evKeyDown) return;
    const KeyDownEvent& k = event.keyDown;
    if (!moveKey(k.keyCode, k.controlKeyState & kbShift) && !editKey(k.keyCode) && !typeKey(k)) return;
    adjustFirst();
    clearEvent(event);
}
