/*
 * Runs a set of subviews as one view: it owns them, paints them back to front, hands events down
 * to them and can run a modal loop. The order of the subview list decides painting, hit testing,
 * focus order and the layout of the data record, so a change to that order shows in all four. Keys
 * and commands centre on the current view, mouse events go by position and broadcasts go to all
 * that accept them. A modal run ends once a handler has set endState and the subviews agree to the
 * command.
 */
#include "ui/group.h"

#include <algorithm>

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    // A turn of the wheel goes to the view under the pointer, through every group on the way.
    eventMask |= evMouseWheel;
}

TGroup::~TGroup() {
    // Each view is taken out before it is deleted, so the list never holds a deleted view and its
    // owner is already null in its destructor.
    while (!subviews.empty()) {
        TView* v = subviews.back();
        remove(v);
        delete v;
    }
}

void TGroup::shutDown() {
    for (TView* v : subviews) v->shutDown();
}

// The group takes ownership. A selectable view that is visible and enabled becomes current at
// once, so the last such view inserted ends up with the focus.
void TGroup::insert(TView* p) {
    if (!p) return;
    if (p->options & ofCenterX) p->origin.x = (size.x - p->size.x) / 2;
    if (p->options & ofCenterY) p->origin.y = (size.y - p->size.y) / 2;
    p->owner = this;
    subviews.push_back(p);
    p->drawView();
    if ((p->options & ofSelectable) && p->getState(sfVisible) && !p->getState(sfDisabled)) setCurrent(p);
}

// Hands the view back to the caller without deleting it. If it was current, no other view is
// chosen in its place.
void TGroup::remove(TView* p) {
    auto it = std::find(subviews.begin(), subviews.end(), p);
    if (it == subviews.end()) return;
    p->drawView();
    subviews.erase(it);
    if (current == p) current = nullptr;
    if (behindOverlay == p) behindOverlay = nullptr;
    p->owner = nullptr;
}

void TGroup::setCurrent(TView* p) {
    if (current == p) return;
    TView* old = current;
    // Set before the two state changes, so code they trigger already sees the new current view.
    current = p;
    drawView();
    if (old) old->setState(sfSelected, false);
    if (p) p->setState(sfSelected, true);
}

void TGroup::selectNext(bool backwards) {
    int n = int(subviews.size());
    if (n == 0) return;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (subviews[i] == current) start = i;
    // Without a current view the search begins just outside the list, so the first step reaches
    // view 0 going forward or view n - 1 going back.
    if (start < 0) start = backwards ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        // Adding n * 2 keeps the left side of % from going negative: with n = 4, start = 0 and k =
        // 1, going back gives 7 % 4 = 3.
        int i = backwards ? (start - k + n * 2) % n : (start + k) % n;
        TView* v = subviews[i];
        if ((v->options & ofSelectable) && v->getState(sfVisible) && !v->getState(sfDisabled)) {
            setCurrent(v);
            return;
        }
    }
}

ushort TGroup::execView(TView* p) {
    if (!p) return cmCancel;
    TView* saveCurrent = current;
    TView* saveBehind = behindOverlay;
    bool inserted = p->owner == nullptr;
    if (inserted) insert(p);
    if (p->options & ofOverlay) behindOverlay = saveCurrent;
    // Needed even after insert, which makes only selectable views current.
    setCurrent(p);
    ushort result = p->execute();
    behindOverlay = saveBehind;
    if (inserted) remove(p);
    // The earlier view may have been removed during the run, so it is looked up before it gets the
    // focus back.
    if (std::find(subviews.begin(), subviews.end(), saveCurrent) != subviews.end()) setCurrent(saveCurrent);
    return result;
}

ushort TGroup::execute() {
    setState(sfModal, true);
    do {
        // Zero means still running. A command refused by valid comes back here and the loop goes
        // on, so a command of 0 cannot end it.
        endState = 0;
        do {
            TEvent e;
            getEvent(e);
            handleEvent(e);
        } while (endState == 0);
    } while (!valid(endState));
    setState(sfModal, false);
    return endState;
}

void TGroup::endModal(ushort command) {
    // Only a modal group takes the command itself; otherwise the base class deals with it.
    if (getState(sfModal)) endState = command;
    else TView::endModal(command);
}

void TGroup::drawSubview(TDrawSurface& s, TView* v) {
    if (!v->getState(sfVisible)) return;
    TDrawSurface sub = s.sub(v->getBounds());
    // Only the rows being drawn again are: a view outside them is left as it was.
    if (!sub.empty()) v->draw(sub);
    if (v->getState(sfShadow)) {
        TRect b = v->getBounds();
        // The shadow is two columns wide and one row high, shifted off the corner: a view at 0,0
        // to 10,5 darkens columns 10 and 11 in rows 1 to 5, and columns 2 to 9 in row 5.
        for (int y = b.a.y + 1; y <= b.b.y; ++y)
            for (int x = b.b.x; x < b.b.x + 2; ++x) s.setAttr(x, y, 0x08);
        for (int x = b.a.x + 2; x < b.b.x; ++x) s.setAttr(x, b.b.y, 0x08);
    }
}

void TGroup::draw(TDrawSurface& s) {
    for (TView* v : subviews) drawSubview(s, v);
}

void TGroup::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evNothing) return;
    auto deliver = [&](TView* v) {
        if (!v || !v->getState(sfVisible) || v->getState(sfDisabled) || !(v->eventMask & event.what)) return;
        v->handleEvent(event);
    };
    if (event.what & (evKeyboard | evCommand)) {
        std::vector<TView*> views = subviews;  // a handler may change the list
        phase = phPreProcess;
        // Views are offered the event in three rounds, and phase tells them which one is running.
        // A handler that turns the event into evNothing stops the later deliveries.
        for (TView* v : views)
            if (event.what != evNothing && (v->options & ofPreProcess)) deliver(v);
        phase = phFocused;
        if (event.what != evNothing) deliver(current);
        phase = phPostProcess;
        for (TView* v : views)
            if (event.what != evNothing && (v->options & ofPostProcess)) deliver(v);
        phase = phFocused;
    } else if (event.what & evMouse) {
        // From the front backwards, stopping at the first visible view under the pointer. A
        // disabled one still covers those behind it: deliver drops the event and nobody else gets
        // it.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            TView* v = *it;
            if (v->getState(sfVisible) && v->getBounds().contains(makeLocal(event.mouse.where))) {
                deliver(v);
                break;
            }
        }
    } else if (event.what & evBroadcast) {
        std::vector<TView*> views = subviews;
        for (TView* v : views)
            if (event.what != evNothing) deliver(v);
    }
}

size_t TGroup::dataSize() {
    size_t n = 0;
    for (TView* v : subviews) n += v->dataSize();
    return n;
}

// The subviews' fields lie end to end in insertion order, so rec needs dataSize() bytes: after a
// first view of 4 bytes, the second writes at offset 4. setData reads the same layout.
void TGroup::getData(void* rec) {
    auto* p = static_cast<unsigned char*>(rec);
    for (TView* v : subviews) {
        v->getData(p);
        p += v->dataSize();
    }
}

void TGroup::setData(void* rec) {
    drawView();
    auto* p = static_cast<unsigned char*>(rec);
    for (TView* v : subviews) {
        v->setData(p);
        p += v->dataSize();
    }
}

// The first subview to refuse settles it, and those after it are not asked.
bool TGroup::valid(ushort command) {
    for (TView* v : subviews)
        if (!v->valid(command)) return false;
    return true;
}
