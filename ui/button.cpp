/*
 * Draws a push button and turns clicks, hot keys, Space and the default broadcast into one command
 * message. A click follows the mouse until the button comes up, while a key goes through
 * pressWithKey(), which shows the pushed look first and acts later. Both ways end in press(), and
 * pressedLook is what draw() shows in between.
 */
#include "ui/button.h"

#include "ui/group.h"
#include "ui/text.h"

TButton::TButton(const TRect& bounds, std::string_view aTitle, ushort aCommand, ushort aFlags)
    : TView(bounds), title(fromUtf8(aTitle)), command(aCommand), flags(aFlags) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast | evMouseUp;
}

// While another button is current in the owner, that one is the default and a bfDefault button
// gives way; with any other view current, the flag decides.
bool TButton::isDefaultNow() const {
    if (!owner) return flags & bfDefault;
    if (auto* b = dynamic_cast<TButton*>(owner->current)) return b == this;
    return flags & bfDefault;
}

void TButton::draw(TDrawSurface& s) { drawFace(s, pressedLook); }

void TButton::drawFace(TDrawSurface& s, bool pressed) {
    uchar face, hot;
    if (getState(sfDisabled)) {
        face = getColor(4);
        hot = face;
    } else if (isFocused()) {
        face = getColor(3);
        hot = getColor(7);
    } else if (isDefaultNow()) {
        face = getColor(2);
        hot = getColor(6);
    } else {
        face = getColor(1);
        hot = getColor(5);
    }
    uchar shadow = getColor(8);
    int w = size.x;
    int len = cstrlen(title);
    // With w 11 and a title 6 cells long this is (11 - 1 - 6 - 1) / 2 = 1; the lower bound of 1
    // also covers titles too long to centre.
    int l = (flags & bfLeftJust) ? 1 : std::max(1, (w - 1 - len - 1) / 2);
    if (pressed) {
        s.fill(0, 0, 2, 1, U' ', shadow);
        s.fill(2, 0, w - 2, 1, U' ', face);
        s.hotText(2 + l, 0, title, face, hot);
        s.fill(0, 1, w, size.y - 1, U' ', shadow);
    } else {
        s.put(0, 0, U' ', shadow);
        s.fill(1, 0, w - 2, 1, U' ', face);
        s.hotText(1 + l, 0, title, face, hot);
        s.put(w - 1, 0, U'▄', shadow);
        s.fill(0, 1, 2, size.y - 1, U' ', shadow);
        s.fill(2, 1, w - 2, size.y - 1, U'▀', shadow);
    }
    if (isFocused()) setCursor(1 + l, 0);
}

void TButton::showPressed(bool pressed) {
    // Mouse tracking calls this for each move, so only a real change redraws.
    if (pressedLook == pressed) return;
    pressedLook = pressed;
    drawView();
}

void TButton::pressWithKey() {
    // A key press shows the button pushed in for a moment, as a click does while it is held, and
    // then acts; the event loop goes on meanwhile.
    showPressed(true);
    // The callback uses this button, so the token that stands for the press belongs to the button
    // too.
    pressShown = std::make_shared<char>();
    holdScreen(pressShownMs, pressShown, [this] {
        pressShown.reset();
        showPressed(false);
        press();
    });
}

void TButton::press() {
    TEvent e = messageEvent((flags & bfBroadcast) ? evBroadcast : evCommand, command, this);
    putEvent(e);
}

void TButton::handleEvent(TEvent& event) {
    if (event.what == evMouseDown) {
        // A click presses the button without moving the focus to it.
        if (getState(sfDisabled)) return;
        // Leaves out the shadow: an 11 by 2 button can be hit in 9 columns of its top row.
        TRect face(1, 0, size.x - 1, size.y - 1);
        showPressed(face.contains(makeLocal(event.mouse.where)));
        TEvent e;
        while (mouseEvent(e, evMouseMove)) showPressed(face.contains(makeLocal(e.mouse.where)));
        // The event that ended the loop tells where the mouse button came up; sliding off the face
        // first calls the press off.
        bool inside = face.contains(makeLocal(e.mouse.where));
        showPressed(false);
        if (inside) press();
        clearEvent(event);
        return;
    }
    TView::handleEvent(event);
    if (getState(sfDisabled)) return;
    switch (event.what) {
    case evKeyDown: {
        char32_t hot = hotKey(title);
        // A title without a hot letter gives 0, which the test below must not match against a key
        // code of 0.
        ushort alt = hot ? getAltCode(hot) : 0;
        char32_t c = actingChar(event.keyDown);
        // The plain letter counts only after the focused view has had its chance at the key, so
        // typing in a field presses nothing.
        bool plain = hot && owner && owner->phase == TGroup::phPostProcess && c && upperCase(c) == hot;
        bool space = isFocused() && c == U' ';
        if ((alt && event.keyDown.keyCode == alt) || plain || space) {
            pressWithKey();
            clearEvent(event);
        }
        break;
    }
    case evBroadcast:
        if (event.message.command == cmDefault && isDefaultNow()) {
            pressWithKey();
            clearEvent(event);
        }
        break;
    }
}
