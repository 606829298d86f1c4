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
    size_t n = strnlen(in, size_t(maxLen > 0 ? maxLen - 1 : 0));
    setText(fromCp437(std::string_view(in, n)));
}

void TInputLine::setText(std::u32string_view text) {
    data = std::u32string(text.substr(0, size_t(std::max(0, maxLen - 1))));
    selectAll(isFocused());
}

void TInputLine::selectAll(bool enable) {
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

void TInputLine::adjustFirst() {
    int visible = std::max(1, size.x - 2);
    if (curPos < firstPos) firstPos = curPos;
    if (curPos - firstPos > visible) firstPos = curPos - visible;
    if (firstPos < 0) firstPos = 0;
}

void TInputLine::draw(TDrawSurface& s) {
    bool active = isFocused();
    uchar field = getColor(active ? 2 : 1);
    uchar sel = getColor(3);
    uchar arrows = getColor(4);
    s.fill(0, 0, size.x, size.y, U' ', field);
    int visible = std::max(0, size.x - 2);
    for (int i = 0; i < visible && firstPos + i < int(data.size()); ++i) {
        int pos = firstPos + i;
        bool selected = active && pos >= selStart && pos < selEnd;
        s.put(1 + i, 0, data[pos], selected ? sel : field);
    }
    if (firstPos > 0) s.put(0, 0, U'◄', arrows);
    if (int(data.size()) - firstPos > visible) s.put(size.x - 1, 0, U'►', arrows);
    setCursor(curPos - firstPos + 1, 0);
    if (active) setState(sfCursorIns, !insertMode);
}

void TInputLine::deleteSelect() {
    if (selStart < selEnd) {
        data.erase(size_t(selStart), size_t(selEnd - selStart));
        curPos = selStart;
    }
    selStart = selEnd = 0;
}

bool TInputLine::canInsert(char32_t c) const {
    int b = unicodeToCp437(c);
    return b >= 0x20;
}

int TInputLine::mousePos(const TEvent& event) const {
    int p = makeLocal(event.mouse.where).x - 1 + firstPos;
    return std::max(0, std::min(p, int(data.size())));
}

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!isFocused()) return;
    if (event.what == evMouseDown) {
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
        return;
    }
    if (event.what != evKeyDown) return;
    ushort key = event.keyDown.keyCode;
    bool shift = event.keyDown.controlKeyState & kbShift;
    auto move = [&](int to) {
        to = std::max(0, std::min(to, int(data.size())));
        if (shift) {
            if (anchor < 0)
                anchor = (selStart < selEnd && curPos == selStart) ? selEnd : (selStart < selEnd ? selStart : curPos);
            curPos = to;
            selStart = std::min(anchor, curPos);
            selEnd = std::max(anchor, curPos);
        } else {
            anchor = -1;
            curPos = to;
            selStart = selEnd = 0;
        }
    };
    auto wordLeft = [&] {
        int p = curPos;
        while (p > 0 && data[p - 1] == U' ') --p;
        while (p > 0 && data[p - 1] != U' ') --p;
        return p;
    };
    auto wordRight = [&] {
        int p = curPos, n = int(data.size());
        while (p < n && data[p] != U' ') ++p;
        while (p < n && data[p] == U' ') ++p;
        return p;
    };
    switch (key) {
    case kbLeft: move(curPos - 1); break;
    case kbRight: move(curPos + 1); break;
    case kbHome: move(0); break;
    case kbEnd: move(int(data.size())); break;
    case kbCtrlLeft: move(wordLeft()); break;
    case kbCtrlRight: move(wordRight()); break;
    case kbBack:
        if (selStart < selEnd) deleteSelect();
        else if (curPos > 0) {
            data.erase(size_t(--curPos), 1);
        }
        anchor = -1;
        break;
    case kbDel:
        if (selStart < selEnd) deleteSelect();
        else if (curPos < int(data.size())) data.erase(size_t(curPos), 1);
        anchor = -1;
        break;
    case kbIns: insertMode = !insertMode; break;
    case kbCtrlY:
        data.clear();
        curPos = 0;
        selStart = selEnd = 0;
        anchor = -1;
        break;
    default: {
        char32_t c = event.keyDown.charCode;
        if (!c || c < U' ' || !canInsert(c) || (event.keyDown.controlKeyState & (kbAltShift | kbCtrlShift))) return;
        deleteSelect();
        anchor = -1;
        if (!insertMode && curPos < int(data.size())) {
            data[size_t(curPos++)] = c;
        } else if (int(data.size()) < maxLen - 1) {
            data.insert(size_t(curPos++), 1, c);
        }
        break;
    }
    }
    adjustFirst();
    clearEvent(event);
}
