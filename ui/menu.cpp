/*
 * Builds menus as linked chains of items and runs them as a modal bar with at most one drop-down
 * box open. TMenuBar::handleEvent starts execute for a title's Alt key, cmMenu or a click on a
 * title. The loop there draws, fetches an event and passes it to the mouse and key methods, which
 * move the highlight, open boxes or call leave to end it. The chosen command goes back through
 * execute to handleEvent, which posts it as a new event once the box is gone. Items belong to the
 * chain they hang in, and a box only points into it.
 */
#include "ui/menu.h"

#include "ui/group.h"
#include "ui/text.h"

TMenuItem::TMenuItem(std::string_view aName, ushort aCommand, ushort aKeyCode, ushort aHelpCtx, std::string_view aParam,
                     TMenuItem* aNext)
    : next(aNext), name(fromUtf8(aName)), command(aCommand), keyCode(aKeyCode), helpCtx(aHelpCtx),
      param(fromUtf8(aParam)) {}

TMenuItem::TMenuItem(std::string_view aName, ushort aKeyCode, TMenu* aSubMenu, ushort aHelpCtx, TMenuItem* aNext)
    : next(aNext), name(fromUtf8(aName)), command(0), keyCode(aKeyCode), helpCtx(aHelpCtx), subMenu(aSubMenu) {}

// Frees the whole rest of the chain and everything below it, so each item must come from new and
// hang in one chain only.
TMenuItem::~TMenuItem() {
    delete subMenu;
    delete next;
}

TMenu::~TMenu() { delete items; }

TSubMenu::TSubMenu(std::string_view aName, ushort aKeyCode, ushort aHelpCtx)
    : TMenuItem(aName, aKeyCode, new TMenu(), aHelpCtx) {}

TSubMenu& operator+(TSubMenu& s, TMenuItem& i) {
    // Items go to the last submenu of the chain: in a + i1 + b + i2, i1 lands in a and i2 in b.
    // The cast needs every link after s to be a TSubMenu.
    TSubMenu* sub = &s;
    while (sub->next) sub = static_cast<TSubMenu*>(sub->next);
    TMenuItem** p = &sub->subMenu->items;
    while (*p) p = &(*p)->next;
    *p = &i;
    if (!sub->subMenu->deflt) sub->subMenu->deflt = &i;
    return s;
}

TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2) {
    TMenuItem* p = &s1;
    while (p->next) p = p->next;
    p->next = &s2;
    return s1;
}

// ---- The drop-down box.

TRect TMenuBox::boxRect(TMenu* menu, int left) {
    // Two rows are for the frame. The 6 columns are a blank, the frame and another blank on each
    // side; a key label adds its length and a gap of 2, so a name of 8 columns with a label of 2
    // needs 18.
    int w = 10, h = 2;
    for (TMenuItem* i = menu->items; i; i = i->next) {
        int l = cstrlen(i->name) + 6;
        if (!i->param.empty()) l += int(i->param.size()) + 2;
        w = std::max(w, l);
        ++h;
    }
    return TRect(left, 1, left + w, 1 + h);
}

TMenuBox::TMenuBox(const TRect& bounds, TMenu* aMenu) : TView(bounds), menu(aMenu) {
    state |= sfShadow;
    current = menu->deflt ? menu->deflt : menu->items;
}

void TMenuBox::draw(TDrawSurface& s) {
    uchar normal = getColor(1);
    int w = size.x;
    s.fill(0, 0, w, size.y, U' ', normal);
    auto line = [&](int y, char32_t l, char32_t m, char32_t r) {
        s.put(1, y, l, normal);
        s.fill(2, y, w - 4, 1, m, normal);
        s.put(w - 2, y, r, normal);
    };
    line(0, U'┌', U'─', U'┐');
    int y = 1;
    for (TMenuItem* i = menu->items; i; i = i->next, ++y) {
        if (i->name.empty()) {
            line(y, U'├', U'─', U'┤');
            continue;
        }
        bool sel = i == current;
        uchar text = getColor(i->disabled ? (sel ? 5 : 2) : (sel ? 4 : 1));
        uchar hot = getColor(i->disabled ? (sel ? 5 : 2) : (sel ? 6 : 3));
        s.put(1, y, U'│', normal);
        s.put(w - 2, y, U'│', normal);
        s.fill(2, y, w - 4, 1, U' ', text);
        s.hotText(3, y, i->name, text, hot);
        if (!i->param.empty()) s.text(w - 3 - int(i->param.size()), y, i->param, text);
    }
    line(size.y - 1, U'└', U'─', U'┘');
}

// Takes a point local to the box. Row 1 is the first item; the frame, the outer columns and
// separators give null.
TMenuItem* TMenuBox::itemAt(TPoint p) const {
    if (p.x < 2 || p.x >= size.x - 2) return nullptr;
    int y = 1;
    for (TMenuItem* i = menu->items; i; i = i->next, ++y)
        if (y == p.y) return i->name.empty() ? nullptr : i;
    return nullptr;
}

namespace {
// Disabled items stay in, so the highlight can rest on them; choose is what refuses them.
std::vector<TMenuItem*> choosable(TMenu* menu) {
    std::vector<TMenuItem*> items;
    for (TMenuItem* i = menu->items; i; i = i->next)
        if (!i->name.empty()) items.push_back(i);
    return items;
}
}  // namespace

void TMenuBox::move(int delta) {
    std::vector<TMenuItem*> items = choosable(menu);
    if (items.empty()) return;
    int n = int(items.size()), k = 0;
    for (int j = 0; j < n; ++j)
        if (items[size_t(j)] == current) k = j;
    // The remainder of a negative number is negative in C++, hence the added n: with 3 items,
    // going up from item 0 gives (-1 + 3) % 3 = 2, the last.
    current = items[size_t(((k + delta) % n + n) % n)];
}

void TMenuBox::moveToEnd(bool last) {
    std::vector<TMenuItem*> items = choosable(menu);
    if (!items.empty()) current = last ? items.back() : items.front();
}

// ---- The bar.

TMenuBar::TMenuBar(const TRect& bounds, TSubMenu& aMenu) : TView(bounds) {
    // The bar takes over the whole chain and deletes it in its destructor, so the caller must not
    // free it.
    menu = new TMenu(&aMenu);
    options |= ofPreProcess;
    eventMask |= evBroadcast;
}

TMenuBar::~TMenuBar() {
    closeBox();
    delete menu;
}

// Each title takes its name and a blank on either side, so after a first title of 4 columns at
// column 1 the next begins at 7. titleAt adds up the same widths and must change along with this.
int TMenuBar::titleColumn(const TMenuItem* title) const {
    int x = 1;
    for (TMenuItem* t = menu->items; t; t = t->next) {
        if (t == title) return x;
        x += cstrlen(t->name) + 2;
    }
    return -1;
}

TMenuItem* TMenuBar::titleAt(int px) const {
    int x = 1;
    for (TMenuItem* t = menu->items; t; t = t->next) {
        int w = cstrlen(t->name) + 2;
        if (px >= x && px < x + w) return t;
        x += w;
    }
    return nullptr;
}

TMenuItem* TMenuBar::titleByHotKey(ushort keyCode, char32_t ch, bool alt) const {
    for (TMenuItem* t = menu->items; t; t = t->next) {
        char32_t hot = hotKey(t->name);
        if (!hot) continue;
        if (alt ? keyCode == getAltCode(hot) : (ch && upperCase(ch) == hot)) return t;
    }
    return nullptr;
}

// Searches depth first, so the first match in menu order wins. Items with key code 0 have no
// shortcut and are passed over.
TMenuItem* TMenuBar::itemByKey(TMenu* m, ushort keyCode) const {
    for (TMenuItem* i = m->items; i; i = i->next) {
        if (i->subMenu) {
            if (TMenuItem* found = itemByKey(i->subMenu, keyCode)) return found;
        } else if (!i->disabled && i->keyCode && i->keyCode == keyCode) {
            return i;
        }
    }
    return nullptr;
}

void TMenuBar::draw(TDrawSurface& s) {
    uchar normal = getColor(1), hot = getColor(3), sel = getColor(4), selHot = getColor(6);
    s.fill(0, 0, size.x, size.y, U' ', normal);
    for (TMenuItem* t = menu->items; t; t = t->next) {
        int x = titleColumn(t);
        bool lit = t == active;
        uchar a = lit ? sel : normal;
        s.put(x, 0, U' ', a);
        int end = s.hotText(x + 1, 0, t->name, a, lit ? selHot : hot);
        s.put(end, 0, U' ', a);
    }
}

void TMenuBar::openBox(TMenuItem* title) {
    closeBox();
    active = remembered = title;
    if (!title || !title->subMenu || !owner) return;
    TRect r = TMenuBox::boxRect(title->subMenu, std::max(0, titleColumn(title) - 1));
    // Pushes the box back inside the owner but never past its left or top edge: from columns 70 to
    // 86 in an owner 80 wide, dx is -6 and the box starts at 64.
    int dx = std::min(0, owner->size.x - r.b.x), dy = std::min(0, owner->size.y - r.b.y);
    r.move(std::max(dx, -r.a.x), std::max(dy, -r.a.y));
    box = new TMenuBox(r, title->subMenu);
    owner->insert(box);
}

void TMenuBar::closeBox() {
    if (!box) return;
    delete box;  // removes itself from its owner
    box = nullptr;
}

TMenuItem* TMenuBar::neighbour(int dir) const {
    std::vector<TMenuItem*> titles;
    for (TMenuItem* t = menu->items; t; t = t->next) titles.push_back(t);
    int n = int(titles.size()), k = 0;
    for (int j = 0; j < n; ++j)
        if (titles[size_t(j)] == active) k = j;
    return titles[size_t(((k + dir) % n + n) % n)];
}

// Only marks the end: execute finishes the current event first and closes the box after its loop.
void TMenuBar::leave(ushort command) {
    chosen = command;
    leaving = true;
}

void TMenuBar::choose(TMenuItem* item) {
    if (item && !item->disabled && item->command) leave(item->command);
}

bool TMenuBar::itemKey(ushort keyCode) {
    TMenuItem* item = itemByKey(menu, keyCode);
    if (item) leave(item->command);
    return item != nullptr;
}

void TMenuBar::trackMouse(const TEvent& e) {
    TPoint p = e.mouse.where;
    if (mouseInView(p)) {
        TMenuItem* t = titleAt(makeLocal(p).x);
        // A move within the title whose box is open does nothing, or the box would be rebuilt and
        // its highlight lost with each move.
        if (t && (t != active || !box)) openBox(t);
        else if (!t && e.what == evMouseDown) leave();
    } else if (box && box->mouseInView(p)) {
        if (TMenuItem* it = box->itemAt(box->makeLocal(p))) box->current = it;
    } else if (e.what == evMouseDown) {
        leave();
    }
}

void TMenuBar::releaseMouse(const TEvent& e) {
    TPoint p = e.mouse.where;
    // A release outside the box does nothing, so a click on a title leaves its box open.
    if (box && box->mouseInView(p)) choose(box->itemAt(box->makeLocal(p)));
}

void TMenuBar::boxKey(const KeyDownEvent& k) {
    switch (k.keyCode) {
    case kbUp: box->move(-1); return;
    case kbDown: box->move(1); return;
    case kbHome: box->moveToEnd(false); return;
    case kbEnd: box->moveToEnd(true); return;
    case kbLeft: openBox(neighbour(-1)); return;
    case kbRight: openBox(neighbour(1)); return;
    case kbEnter: choose(box->current); return;
    case kbEsc: leave(); return;
    }
    // Letters of this box come before shortcuts of the whole menu. A disabled match gets the
    // highlight, but choose keeps the menu open.
    for (TMenuItem* i = box->menu->items; i; i = i->next) {
        char32_t hot = hotKey(i->name);
        if (hot && actingChar(k) && upperCase(actingChar(k)) == hot) {
            box->current = i;
            choose(i);
            return;
        }
    }
    itemKey(k.keyCode);
}

void TMenuBar::barKey(const KeyDownEvent& k) {
    switch (k.keyCode) {
    case kbLeft: active = remembered = neighbour(-1); return;
    case kbRight: active = remembered = neighbour(1); return;
    case kbEnter:
    case kbDown: openBox(active); return;
    case kbEsc: leave(); return;
    }
    if (TMenuItem* t = titleByHotKey(k.keyCode, actingChar(k), false)) openBox(t);
    else itemKey(k.keyCode);
}

ushort TMenuBar::execute() {
    chosen = 0;
    leaving = false;
    // handleEvent sets active for a hot key or a click; cmMenu leaves it null, which brings back
    // the last title used, or the first.
    if (!active) active = remembered ? remembered : menu->items;
    if (openOnStart) openBox(active);
    while (!leaving) {
        // The bar and the box change with every event of the menu.
        drawView();
        if (box) box->drawView();
        TEvent e;
        getEvent(e);
        switch (e.what) {
        case evMouseDown:
        case evMouseMove: trackMouse(e); break;
        case evMouseUp: releaseMouse(e); break;
        case evKeyDown:
            // Alt with a title's hot key comes before the other keys, so it switches boxes even
            // while one is open.
            if (TMenuItem* t = titleByHotKey(e.keyDown.keyCode, 0, true)) openBox(t);
            else if (box) boxKey(e.keyDown);
            else barKey(e.keyDown);
            break;
        // A status-line key or click: the whole menu closes and the command runs after it. The help
        // command has already been acted on by the application's own filter, which gives it here only
        // when it could not show the help.
        case evCommand:
            if (e.message.command != cmHelp) leave(e.message.command);
            break;
        default: break;
        }
    }
    closeBox();
    // remembered survives for the next cmMenu, while a null active makes the drawView below show
    // no title lit.
    active = nullptr;
    openOnStart = false;
    drawView();
    return chosen;
}

void TMenuBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    bool run = false;
    if (event.what == evKeyDown) {
        if (TMenuItem* t = titleByHotKey(event.keyDown.keyCode, 0, true)) {
            active = t;
            openOnStart = true;
            run = true;
        } else if (TMenuItem* i = itemByKey(menu, event.keyDown.keyCode)) {
            TEvent e = messageEvent(evCommand, i->command);
            putEvent(e);
            clearEvent(event);
            return;
        }
    } else if (event.what == evCommand && event.message.command == cmMenu) {
        active = nullptr;
        openOnStart = false;
        run = true;
    } else if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
        active = titleAt(makeLocal(event.mouse.where).x);
        if (!active) {
            clearEvent(event);
            return;
        }
        openOnStart = true;
        run = true;
    }
    if (!run) return;
    clearEvent(event);
    ushort command = execute();
    // 0 means the menu was left without a choice, so nothing is posted.
    if (command) {
        TEvent e = messageEvent(evCommand, command);
        putEvent(e);
    }
}
