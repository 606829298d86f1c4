#include "ui/program.h"

#include <algorithm>
#include <cassert>

#include "ui/screen_size_notice.h"

TProgram* TProgram::application = nullptr;
TDeskTop* TProgram::deskTop = nullptr;
TStatusLine* TProgram::statusLine = nullptr;
TMenuBar* TProgram::menuBar = nullptr;
int TProgram::appPalette = apColor;

namespace {
// Entry 1 desktop; 2-7 menus and status line; 8-15 blue and 16-23 cyan windows; 24-31 gray windows;
// 32-63 gray dialogs: frame passive, active, icons; scroll bar page, controls; static text;
// label normal, lit, hot key; button normal, default, focused, disabled, hot key, shadow;
// cluster normal, focused, hot key; input line normal, selected, arrows; history arrow, sides;
// history scroll bar page, controls; list normal, focused, selected, divider; info pane;
// cluster disabled; reserved.
const uchar colorEntries[63] = {
    0x71, 0x70, 0x78, 0x74, 0x20, 0x28, 0x24, 0x17, 0x1F, 0x1A, 0x31, 0x31, 0x1E, 0x71, 0x1F, 0x37,
    0x3F, 0x3A, 0x13, 0x13, 0x3E, 0x21, 0x3F, 0x70, 0x7F, 0x7A, 0x13, 0x13, 0x70, 0x7F, 0x7E, 0x70,
    0x7F, 0x7A, 0x13, 0x13, 0x70, 0x70, 0x7F, 0x7E, 0x20, 0x2B, 0x2F, 0x78, 0x2E, 0x70, 0x30, 0x3F,
    0x3E, 0x1F, 0x2F, 0x1A, 0x20, 0x72, 0x31, 0x31, 0x30, 0x2F, 0x3E, 0x31, 0x13, 0x38, 0x00,
};
const uchar blackWhiteEntries[63] = {
    0x70, 0x70, 0x78, 0x7F, 0x07, 0x07, 0x0F, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x70, 0x0F, 0x07,
    0x0F, 0x07, 0x70, 0x70, 0x07, 0x70, 0x0F, 0x70, 0x7F, 0x7F, 0x70, 0x07, 0x70, 0x07, 0x0F, 0x70,
    0x7F, 0x7F, 0x70, 0x07, 0x70, 0x70, 0x7F, 0x7F, 0x07, 0x0F, 0x0F, 0x78, 0x0F, 0x78, 0x07, 0x0F,
    0x0F, 0x0F, 0x70, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x07, 0x70, 0x0F, 0x07, 0x07, 0x08, 0x00,
};
const uchar monochromeEntries[63] = {
    0x70, 0x07, 0x07, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x70, 0x0F, 0x07,
    0x0F, 0x07, 0x70, 0x70, 0x07, 0x70, 0x0F, 0x70, 0x70, 0x70, 0x07, 0x07, 0x70, 0x70, 0x0F, 0x70,
    0x70, 0x70, 0x07, 0x07, 0x70, 0x70, 0x70, 0x0F, 0x07, 0x07, 0x0F, 0x70, 0x0F, 0x07, 0x07, 0x0F,
    0x0F, 0x07, 0x70, 0x07, 0x07, 0x70, 0x07, 0x07, 0x07, 0x70, 0x0F, 0x07, 0x07, 0x70, 0x00,
};
}  // namespace

const TPalette& TProgram::standardPalette(int which) {
    static const TPalette palettes[3] = {TPalette(colorEntries, 63), TPalette(blackWhiteEntries, 63),
                                         TPalette(monochromeEntries, 63)};
    return palettes[which >= 0 && which < 3 ? which : 0];
}

namespace {
// The application covers the screen, and is never smaller than the smallest screen it is drawn on.
TPoint laidOutSize(TPoint screen) {
    return {std::max(screen.x, TProgram::minimumScreen.x), std::max(screen.y, TProgram::minimumScreen.y)};
}
}  // namespace

TDeskTop* TProgram::initDeskTop(TRect r) {
    r.a.y++;
    r.b.y--;
    return new TDeskTop(r);
}

TProgram::TProgram(TTerminal& terminal, const TProgInit& init)
    : TGroup(TRect(TPoint{0, 0}, laidOutSize(terminal.screenSize()))), term(terminal), screenNow(terminal.screenSize()),
      buffer(size.x, size.y) {
    application = this;
    appPalette = terminal.hasColors() ? apColor : apBlackWhite;
    state |= sfActive | sfSelected | sfFocused;
    options |= ofSelectable;
    TRect r = getExtent();
    if (init.createDeskTop && (deskTop = init.createDeskTop(r))) insert(deskTop);
    if (init.createStatusLine && (statusLine = init.createStatusLine(r))) insert(statusLine);
    if (init.createMenuBar && (menuBar = init.createMenuBar(r))) insert(menuBar);
}

TProgram::~TProgram() {
    application = nullptr;
    deskTop = nullptr;
    statusLine = nullptr;
    menuBar = nullptr;
}

const TPalette& TProgram::getPalette() const { return standardPalette(appPalette); }

TView* TProgram::validView(TView* p) {
    if (!p) return nullptr;
    if (!p->valid(cmValid)) {
        destroy(p);
        return nullptr;
    }
    return p;
}

void TProgram::followScreenSize() {
    TPoint s = term.screenSize();
    if (s == screenNow) return;
    screenNow = s;
    stale = true;
    // While the screen is too small, every view keeps its place for when it is large enough again.
    if (!tooSmall()) layOut(s);
}

void TProgram::catchUpWithTerminal() {
    if (!term.takeChanges()) return;
    followScreenSize();
    flushScreen();
}

void TProgram::layOut(TPoint newSize) {
    TPoint old = size;
    TPoint d = newSize - size;
    setBounds(TRect(TPoint{0, 0}, newSize));
    // The menu bar keeps the top row, the status line the bottom row, the desktop what is between.
    if (menuBar) {
        TRect r = menuBar->getBounds();
        r.b.x += d.x;
        menuBar->setBounds(r);
    }
    if (statusLine) {
        TRect r = statusLine->getBounds();
        r.move(0, d.y);
        r.b.x += d.x;
        statusLine->setBounds(r);
    }
    TPoint oldDesk = old;
    if (deskTop) {
        TRect r = deskTop->getBounds();
        oldDesk = r.b - r.a;
        r.b = r.b + d;
        deskTop->setBounds(r);
        if (deskTop->background) deskTop->background->setBounds(deskTop->getExtent());
    }
    // The windows on the desktop and the views in front of it keep their places where they are
    // whole; what stood centred is centred again.
    for (TView* v : subviews)
        if (v != menuBar && v != statusLine && v != deskTop) v->ownerResized(old);
    if (deskTop)
        for (TView* v : deskTop->subviews)
            if (v != deskTop->background) v->ownerResized(oldDesk);
}

void TProgram::damage(TRect r) {
    stale = true;
    if (staleRows.size() != size_t(size.y)) staleRows.assign(size_t(size.y), true);
    for (int y = std::max(0, r.a.y); y < std::min(r.b.y, size.y); ++y) staleRows[size_t(y)] = true;
}

void TProgram::drawInto(TScreenBuffer& screen) {
    if (tooSmall()) {
        if (screen.width() != screenNow.x || screen.height() != screenNow.y)
            screen = TScreenBuffer(screenNow.x, screenNow.y);
        drawScreenSizeNotice(screen, minimumScreen, sizeNoticeHint);
        return;
    }
    if (screen.width() != size.x || screen.height() != size.y) screen = TScreenBuffer(size.x, size.y);
    screen.clear();
    TDrawSurface s(screen, origin, getExtent());
    draw(s);
    placeCursor(screen);
}

void TProgram::placeCursor(TScreenBuffer& screen) {
    // The cursor belongs to the focused view at the end of the focus chain.
    screen.cursorVisible = false;
    TView* v = this;
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (!g->current) break;
        v = g->current;
    }
    if (v != this && v->getState(sfCursorVis) && v->getExtent().contains(v->cursor)) {
        screen.cursor = v->makeGlobal(v->cursor);
        screen.cursorVisible = true;
        screen.cursorBlock = v->getState(sfCursorIns);
    }
}

void TProgram::redraw() {
    drawInto(buffer);
    // What the views change while they draw (the cursor's place) is drawn already.
    staleRows.assign(size_t(size.y), false);
    stale = false;
}

void TProgram::drawStaleRows() {
    if (tooSmall() || buffer.width() != size.x || buffer.height() != size.y || staleRows.size() != size_t(size.y)) {
        redraw();
        return;
    }
    // Each run of stale rows is drawn by every view across it, back to front; a view that changes
    // while it draws (the cursor's shape) is drawn again at once.
    for (int pass = 0; pass < 3 && stale; ++pass) {
        std::vector<bool> rows = staleRows;
        staleRows.assign(rows.size(), false);
        stale = false;
        for (int y = 0; y < size.y;) {
            if (!rows[size_t(y)]) {
                ++y;
                continue;
            }
            int end = y;
            while (end < size.y && rows[size_t(end)]) ++end;
            std::fill_n(&buffer.at(0, y), size_t(size.x) * size_t(end - y), TCell{});
            TDrawSurface s(buffer, origin, TRect(0, y, size.x, end));
            draw(s);
            y = end;
        }
    }
    placeCursor(buffer);
}

TScreenBuffer TProgram::drawnWhole() {
    TScreenBuffer screen(0, 0);
    std::vector<bool> rows = staleRows;
    bool was = stale;
    drawInto(screen);
    staleRows = rows;
    stale = was;
    return screen;
}

void TProgram::flushScreen() {
    if (stale) drawStaleRows();
#ifndef NDEBUG
    // The rows drawn again are all that changed.
    assert(buffer.sameScreen(drawnWhole()));
#endif
    term.flush(buffer);
}

void TProgram::putEvent(TEvent& event) { pending = event; }

void TProgram::keepEvent(TEvent& event) { queued.push_back({event, true}); }

void TProgram::holdScreen(int ms, std::weak_ptr<void> life, std::function<void()> then) {
    holds.push_back({term.clockMs() + ms, std::move(life), std::move(then)});
}

bool TProgram::holding() {
    if (holds.empty()) return false;
    std::erase_if(holds, [](const Hold& h) { return h.life.expired(); });
    return !holds.empty();
}

int TProgram::waitMs() {
    if (!holding()) return -1;
    long long first = holds.front().until;
    for (const Hold& h : holds) first = std::min(first, h.until);
    return int(std::max(0LL, first - term.clockMs()));
}

void TProgram::endHolds() {
    long long now = term.clockMs();
    std::vector<Hold> ended;
    for (auto it = holds.begin(); it != holds.end();) {
        if (it->until <= now) {
            ended.push_back(std::move(*it));
            it = holds.erase(it);
        } else {
            ++it;
        }
    }
    for (Hold& h : ended)
        if (!h.life.expired()) h.then();
}

void TProgram::readTerminal(TEvent& event) {
    // A change of the screen's size comes as no event. While the screen is too small for the
    // application, nothing typed is acted on unseen, apart from a way out.
    for (;;) {
        followScreenSize();
        flushScreen();
        term.readEvent(event, waitMs());
        endHolds();
        if (event.what == evKeyDown && event.keyDown.keyCode == kbCtrlL) {
            // Whatever else wrote on the terminal goes: the whole screen is sent again.
            term.repaintAll();
            event.what = evNothing;
        } else if (event.what == evKeyDown && tooSmall()) {
            keyWhileTooSmall(event);
        } else if (event.what != evNothing && !tooSmall() && holding()) {
            queued.push_back({event, false});
            event.what = evNothing;
        }
        if ((event.what != evNothing && !tooSmall()) || pending.what != evNothing || (!holding() && !queued.empty()))
            return;
    }
}

void TProgram::getEvent(TEvent& event) {
    event = TEvent{};
    if (pending.what == evNothing && (holding() || queued.empty())) readTerminal(event);
    bool fromTerminal = event.what != evNothing;
    if (fromTerminal && (pending.what != evNothing || !queued.empty())) {
        // Acts after what was there before it.
        queued.push_back({event, false});
        fromTerminal = false;
    }
    if (!fromTerminal) {
        if (pending.what != evNothing) {
            event = pending;
            pending.what = evNothing;
        } else {
            Queued q = queued.front();
            queued.pop_front();
            event = q.event;
            if (q.throughStatusLine) return;
        }
    }
    if (statusLine &&
        (event.what == evKeyDown || (event.what == evMouseDown && statusLine->getBounds().contains(event.mouse.where))))
        statusLine->handleEvent(event);
}

void TProgram::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void TProgram::run() { execute(); }
