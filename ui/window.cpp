/*
 * Draws and runs framed windows and modal dialogs. The frame is a subview that paints the border
 * and the interior, and it turns mouse presses on the top line into a drag or a close command.
 * That command is queued with putEvent rather than acted on at once, so it comes back through the
 * window's handleEvent, which calls close. Dialogs turn Esc and Enter into queued events in the
 * same way, and a modal one ends when an answer command arrives. Handlers let their base class go
 * first and then act on what is left of the event.
 */
#include "ui/window.h"

#include "ui/program.h"
#include "ui/text.h"

TFrame::TFrame(const TRect& bounds) : TView(bounds) { eventMask |= evMouseUp; }

void TFrame::draw(TDrawSurface& s) {
    auto* w = static_cast<TWindow*>(owner);
    // Also true while an overlay runs in front, so the double border and icons stay as they were.
    bool active = w && w->isFocused();
    uchar frameAttr = getColor(active ? 2 : 1);
    uchar iconAttr = getColor(3);
    const char32_t* chars = active ? U"╔═╗║╚╝" : U"┌─┐│└┘";
    int wdt = size.x, hgt = size.y;
    s.put(0, 0, chars[0], frameAttr);
    s.fill(1, 0, wdt - 2, 1, chars[1], frameAttr);
    s.put(wdt - 1, 0, chars[2], frameAttr);
    // The frame also paints the window's interior.
    for (int y = 1; y < hgt - 1; ++y) {
        s.put(0, y, chars[3], frameAttr);
        s.fill(1, y, wdt - 2, 1, U' ', frameAttr);
        s.put(wdt - 1, y, chars[3], frameAttr);
    }
    s.put(0, hgt - 1, chars[4], frameAttr);
    s.fill(1, hgt - 1, wdt - 2, 1, chars[1], frameAttr);
    s.put(wdt - 1, hgt - 1, chars[5], frameAttr);
    if (!w) return;
    std::u32string t = w->title;
    int maxLen = wdt - 10;
    // Ten columns are kept free for corners and icons: at width 30 the title gets at most 20, in
    // columns 5 to 24. Its padding spaces then fall on columns 4 and 25, which the icons drawn
    // later overwrite.
    if (int(t.size()) > maxLen) t.resize(maxLen > 0 ? maxLen : 0);
    if (!t.empty()) {
        int x = (wdt - int(t.size())) / 2;
        s.put(x - 1, 0, U' ', frameAttr);
        s.text(x, 0, t, frameAttr);
        s.put(x + int(t.size()), 0, U' ', frameAttr);
    }
    if (active && (w->flags & wfClose)) {
        s.put(2, 0, U'[', frameAttr);
        s.put(3, 0, U'■', iconAttr);
        s.put(4, 0, U']', frameAttr);
    }
    if (active && (w->flags & wfZoom)) {
        s.put(wdt - 5, 0, U'[', frameAttr);
        s.put(wdt - 4, 0, w->isZoomed() ? U'↕' : U'↑', iconAttr);
        s.put(wdt - 3, 0, U']', frameAttr);
    }
    if (active && (w->flags & wfGrow)) {
        s.text(0, hgt - 1, U"└─", iconAttr);
        s.text(wdt - 2, hgt - 1, U"─┘", iconAttr);
    }
}

void TFrame::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    auto* w = static_cast<TWindow*>(owner);
    if (event.what != evMouseDown || !w) return;
    TPoint p = makeLocal(event.mouse.where);
    if (p.y != 0) return;
    if ((w->flags & wfClose) && p.x >= 2 && p.x <= 4) {
        // The close icon acts on release over it.
        TEvent e;
        // Runs until release, leaving the last position in e. If a key ended the wait, that
        // position is releasedByKey, outside every view, so nothing closes.
        while (mouseEvent(e, evMouseMove)) {}
        if (mouseInView(e.mouse.where) && makeLocal(e.mouse.where).y == 0) {
            TPoint q = makeLocal(e.mouse.where);
            if (q.x >= 2 && q.x <= 4) {
                // Carries w as infoPtr so that other windows ignore the command.
                TEvent cmd = messageEvent(evCommand, cmClose, w);
                putEvent(cmd);
            }
        }
        clearEvent(event);
        return;
    }
    if (w->flags & wfMove) {
        // Drag the window by its top line, kept inside its owner.
        TPoint grab = p;
        TEvent e;
        while (mouseEvent(e, evMouseMove)) {
            if (!w->owner) break;
            // The grabbed point stays under the pointer: grabbed at column 5, with the pointer at
            // owner column 20, the window starts at 15.
            TPoint q = w->owner->makeLocal(e.mouse.where) - grab;
            // At least one column stays inside the owner: a window 30 wide in an owner 80 wide may
            // start from -29 to 79.
            q.x = std::max(-w->size.x + 1, std::min(q.x, w->owner->size.x - 1));
            // The top line never leaves the owner, so the window can be grabbed again.
            q.y = std::max(0, std::min(q.y, w->owner->size.y - 1));
            w->setBounds(TRect(q, q + w->size));
        }
        clearEvent(event);
    }
}

TWindow::TWindow(const TRect& bounds, std::string_view aTitle, short aNumber)
    : TGroup(bounds), title(fromUtf8(aTitle)), number(aNumber) {
    state |= sfShadow;
    options |= ofSelectable | ofTopSelect;
    frame = new TFrame(getExtent());
    insert(frame);
}

const TPalette& TWindow::getPalette() const {
    // A gray window.
    static const TPalette palette{24, 25, 26, 27, 28, 29, 30, 31};
    return palette;
}

void TWindow::close() {
    // For a dialog this check goes on to TGroup::valid, which cmCancel skips, so the close icon
    // can be refused where Esc is not.
    if (valid(cmClose)) {
        if (getState(sfModal)) endModal(cmCancel);
    }
}

void TWindow::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evKeyDown && (event.keyDown.keyCode == kbTab || event.keyDown.keyCode == kbShiftTab)) {
        selectNext(event.keyDown.keyCode == kbShiftTab);
        clearEvent(event);
        return;
    }
    // A null infoPtr addresses whichever window receives the command. The event is used up even if
    // valid refuses.
    if (event.what == evCommand && event.message.command == cmClose &&
        (event.message.infoPtr == nullptr || event.message.infoPtr == this) && (flags & wfClose)) {
        close();
        clearEvent(event);
    }
}

TDialog::TDialog(const TRect& bounds, std::string_view aTitle) : TWindow(bounds, aTitle, 0) {
    flags = wfMove | wfClose;
}

const TPalette& TDialog::getPalette() const {
    // A gray dialog: entries 32 to 63 of the application's palette.
    static const TPalette palette = [] {
        TPalette p;
        for (uchar i = 32; i <= 63; ++i) p += i;
        return p;
    }();
    return palette;
}

void TDialog::handleEvent(TEvent& event) {
    TWindow::handleEvent(event);
    switch (event.what) {
    case evKeyDown:
        if (event.keyDown.keyCode == kbEsc || event.keyDown.keyCode == kbEnter) {
            TEvent e = event.keyDown.keyCode == kbEsc ? messageEvent(evCommand, cmCancel)
                                                      : messageEvent(evBroadcast, cmDefault);
            putEvent(e);
            clearEvent(event);
        }
        break;
    case evCommand:
        switch (event.message.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            // A dialog that is not modal leaves the command uncleared for others to handle.
            if (getState(sfModal)) {
                endModal(event.message.command);
                clearEvent(event);
            }
            break;
        }
        break;
    }
}

bool TDialog::valid(ushort command) {
    if (command == cmCancel) return true;
    return TGroup::valid(command);
}
