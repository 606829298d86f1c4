/*
 * Draws a row of command items and turns clicks and keys on them into commands. Drawing and hit
 * testing walk the same item list and step by the same widths, so a change of spacing in one must
 * be made in the other. A chosen item rewrites the event in place as evCommand, so whoever handles
 * that event next finds the command in it.
 */
#include "ui/status_line.h"

#include "ui/text.h"

TStatusItem::TStatusItem(std::string_view aText, ushort aKeyCode, ushort aCommand, TStatusItem* aNext)
    : next(aNext), text(fromUtf8(aText)), keyCode(aKeyCode), command(aCommand) {}

TStatusDef& operator+(TStatusDef& d, TStatusItem& i) {
    TStatusDef* def = &d;
    while (def->next) def = def->next;
    // Walking the address of the link, not the node, lets an empty list and a filled one take the
    // new item the same way.
    TStatusItem** p = &def->items;
    while (*p) p = &(*p)->next;
    *p = &i;
    return d;
}

TStatusLine::TStatusLine(const TRect& bounds, TStatusDef& aDefs) : TView(bounds), defs(&aDefs) {
    options |= ofPreProcess;
    eventMask |= evBroadcast | evMouseUp | evMouseMove;
}

TStatusItem* TStatusLine::items() const {
    // Every view of this program has help context 0.
    for (TStatusDef* d = defs; d; d = d->next)
        if (d->min == 0) return d->items;
    return nullptr;
}

TStatusItem* TStatusLine::itemAt(int px) const {
    int x = 0;
    for (TStatusItem* i = items(); i; i = i->next) {
        // An item without text takes no columns, yet handleEvent still answers its key.
        if (i->text.empty()) continue;
        // The shown characters plus a blank on either side: "~F1~ Help" counts 7 without its
        // tildes, so it covers 9 columns and the next item starts at 9.
        int w = cstrlen(i->text) + 2;
        if (px >= x && px < x + w) return i;
        x += w;
    }
    return nullptr;
}

void TStatusLine::draw(TDrawSurface& s) {
    uchar normal = getColor(1), hot = getColor(3), sel = getColor(4), selHot = getColor(6);
    s.fill(0, 0, size.x, size.y, U' ', normal);
    int x = 0;
    for (TStatusItem* i = items(); i; i = i->next) {
        if (i->text.empty()) continue;
        bool lit = i == pressed;
        uchar a = lit ? sel : normal;
        s.put(x, 0, U' ', a);
        int end = s.hotText(x + 1, 0, i->text, a, lit ? selHot : hot);
        s.put(end, 0, U' ', a);
        x = end + 1;
    }
}

void TStatusLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseDown) {
        // The item under the pointer lights up and gives its command on release.
        TEvent e = event;
        auto itemUnder = [&](TPoint where) {
            TPoint p = makeLocal(where);
            return p.y == 0 ? itemAt(p.x) : nullptr;
        };
        do {
            // Set before mouseEvent, whose drawView then shows the newly lit item while it waits.
            pressed = itemUnder(e.mouse.where);
        } while (mouseEvent(e, evMouseMove));
        TStatusItem* hit = itemUnder(e.mouse.where);
        pressed = nullptr;
        drawView();
        if (hit && hit->command) {
            event.what = evCommand;
            event.message.command = hit->command;
            event.message.infoPtr = nullptr;
        } else {
            clearEvent(event);
        }
        return;
    }
    if (event.what == evKeyDown) {
        for (TStatusItem* i = items(); i; i = i->next) {
            // A key code of 0 means no key. An item without a command is passed over, so a later
            // one with the same key can still match.
            if (i->keyCode && event.keyDown.keyCode == i->keyCode && i->command) {
                event.what = evCommand;
                event.message.command = i->command;
                event.message.infoPtr = nullptr;
                return;
            }
        }
    }
}
