/*
 * Gives views their common behaviour: place, state, colours, focus and the passing of events.
 * Requests climb the owner chain, with damaged areas shifted into the owner's coordinates on the
 * way. drawView paints nothing itself; it only reports the view's area as damaged.
 */
#include "ui/view.h"

#include <algorithm>

#include "ui/group.h"

// shutDown runs while the object is still whole, before any destructor has started.
void TObject::destroy(TObject* o) {
    if (!o) return;
    o->shutDown();
    delete o;
}

TView::TView(const TRect& bounds) { setBounds(bounds); }

TView::~TView() {
    if (owner) owner->remove(this);
}

void TView::draw(TDrawSurface& s) { s.fill(0, 0, size.x, size.y, U' ', getColor(1)); }

void TView::handleEvent(TEvent& event) {
    // The click that selects a view is used up unless ofFirstClick is set, so an override that
    // calls this first then finds evNothing.
    if (event.what == evMouseDown && (options & ofSelectable) && !getState(sfDisabled) && !isFocused()) {
        select();
        if (!(options & ofFirstClick)) clearEvent(event);
    }
}

void TView::setBounds(const TRect& r) {
    // Damages the old place before the move; the second call damages the new one.
    drawView();
    origin = r.a;
    size = r.b - r.a;
    drawView();
}

void TView::setState(ushort aState, bool enable) {
    ushort before = state;
    if (enable) state |= aState;
    else state &= ~aState;
    if (state != before) drawView();
}

void TView::drawView() {
    TRect r = getExtent();
    if (state & sfShadow) {
        // The shadow reaches two columns right of the view and one row below it.
        r.b.x += 2;
        r.b.y += 1;
    }
    damage(r);
}

void TView::damage(TRect r) {
    if (owner) owner->damage(r.move(origin.x, origin.y));
}

void TView::holdScreen(int ms, std::weak_ptr<void> life, std::function<void()> then) {
    // Without an owner there is no wait: the callback runs at once, unless the object it depends
    // on is already gone.
    if (owner) owner->holdScreen(ms, std::move(life), std::move(then));
    else if (!life.expired()) then();
}

void TView::endModal(ushort command) {
    if (owner) owner->endModal(command);
}

void TView::getEvent(TEvent& event) {
    if (owner) owner->getEvent(event);
}

void TView::putEvent(TEvent& event) {
    if (owner) owner->putEvent(event);
}

void TView::keepEvent(TEvent& event) {
    if (owner) owner->keepEvent(event);
}

void TView::ownerResized(TPoint oldOwnerSize) { keepPlace(oldOwnerSize, size); }

// A centred view 20 wide in an owner of 80 stands at 30; when the owner grows to 100 it moves to
// 40.
void TView::keepPlace(TPoint oldOwnerSize, TPoint oldSize) {
    if (!owner) return;
    TPoint now = owner->size;
    // Still where centring put it (not dragged away since): centred again.
    if ((options & ofCenterX) && origin.x == (oldOwnerSize.x - oldSize.x) / 2) origin.x = (now.x - size.x) / 2;
    if ((options & ofCenterY) && origin.y == (oldOwnerSize.y - oldSize.y) / 2) origin.y = (now.y - size.y) / 2;
    // The outer max wins: a view wider than its owner starts at 0, not at a negative column.
    origin.x = std::max(0, std::min(origin.x, now.x - size.x));
    origin.y = std::max(0, std::min(origin.y, now.y - size.y));
}

// Maps the index through one palette after another up the owners, skipping empty ones. A status
// line's 3 becomes 4, which is then looked up in the next palette above.
uchar TView::getColor(uchar index) const {
    for (const TView* v = this; v; v = v->owner) {
        const TPalette& p = v->getPalette();
        if (p.empty()) continue;
        if (index == 0 || index > p.size()) return 0xCF;  // an entry that does not exist: visibly wrong
        index = p[index - 1];
    }
    return index;
}

bool TView::isFocused() const {
    if (!getState(sfVisible)) return false;
    if (!owner) return true;
    // A view behind an overlay still counts as focused here, while takesKeys refuses it.
    return (owner->current == this || owner->behindOverlay == this) && owner->isFocused();
}

bool TView::takesKeys() const {
    if (!getState(sfVisible)) return false;
    if (!owner) return true;
    return owner->current == this && owner->takesKeys();
}

void TView::select() {
    if (owner && (options & ofSelectable)) owner->setCurrent(this);
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
    // A view that took an event has acted on it.
    drawView();
}

TPoint TView::makeGlobal(TPoint local) const {
    for (const TView* v = this; v; v = v->owner) local = local + v->origin;
    return local;
}

TPoint TView::makeLocal(TPoint global) const {
    for (const TView* v = this; v; v = v->owner) global = global - v->origin;
    return global;
}

// Returns true for an event in the mask and false once the button is released, so callers can loop
// on it; other events are dropped.
bool TView::mouseEvent(TEvent& event, ushort mask) {
    // Whoever follows the mouse may change with each of its events: as the last one left it, and
    // as the next one finds it (a window dragged away is drawn at both places).
    drawView();
    for (;;) {
        getEvent(event);
        if (event.what & (mask | evMouseUp)) {
            drawView();
            return event.what != evMouseUp;
        }
        if (event.what & (evKeyDown | evCommand)) {
            // A key or command ends the tracking: it is kept for later reading, and the caller
            // sees a release instead.
            keepEvent(event);
            event = TEvent{};
            event.what = evMouseUp;
            event.mouse.where = releasedByKey;
            drawView();
            return false;
        }
    }
}
