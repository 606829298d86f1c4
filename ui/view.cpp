#include "ui/view.h"

#include "ui/group.h"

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
    if (event.what == evMouseDown && (options & ofSelectable) && !getState(sfDisabled) && !isFocused()) {
        select();
        if (!(options & ofFirstClick)) clearEvent(event);
    }
}

void TView::setState(ushort aState, bool enable) {
    if (enable) state |= aState;
    else state &= ~aState;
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
    return (owner->current == this || owner->behindOverlay == this) && owner->isFocused();
}

void TView::select() {
    if (owner && (options & ofSelectable)) owner->setCurrent(this);
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    event.message.infoPtr = this;
}

TPoint TView::makeGlobal(TPoint local) const {
    for (const TView* v = this; v; v = v->owner) local = local + v->origin;
    return local;
}

TPoint TView::makeLocal(TPoint global) const {
    for (const TView* v = this; v; v = v->owner) global = global - v->origin;
    return global;
}

bool TView::mouseEvent(TEvent& event, ushort mask) {
    do {
        getEvent(event);
    } while (!(event.what & (mask | evMouseUp)));
    return event.what != evMouseUp;
}
