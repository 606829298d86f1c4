#pragma once
// The application: menu bar, desktop and status line on the whole screen, the event loop and its palette.
#include <deque>
#include <memory>

#include "ui/desktop.h"
#include "ui/menu.h"
#include "ui/status_line.h"
#include "ui/terminal.h"

inline constexpr int apColor = 0, apBlackWhite = 1, apMonochrome = 2;

struct TProgInit {
    TStatusLine* (*createStatusLine)(TRect);
    TMenuBar* (*createMenuBar)(TRect);
    TDeskTop* (*createDeskTop)(TRect);
};

class TProgram : public TGroup {
public:
    TProgram(TTerminal& terminal, const TProgInit& init);
    ~TProgram() override;

    static TProgram* application;
    static TDeskTop* deskTop;
    static TStatusLine* statusLine;
    static TMenuBar* menuBar;
    static int appPalette;

    static TDeskTop* initDeskTop(TRect r);

    void getEvent(TEvent& event) override;
    void putEvent(TEvent& event) override;
    void keepEvent(TEvent& event) override;
    void handleEvent(TEvent& event) override;
    void damage(TRect r) override;
    void holdScreen(int ms, std::weak_ptr<void> life, std::function<void()> then) override;
    const TPalette& getPalette() const override;
    virtual void run();
    // Checks a view before it is used: null stays null.
    TView* validView(TView* p);

    // Draws every view into the screen buffer.
    void redraw();
    // Draws the rows again where something may have changed since they were last drawn, and hands
    // the screen to the terminal.
    void flushScreen();
    // The screen as every view draws it now, for checks that the screen shown is the same.
    TScreenBuffer drawnWhole();
    // Follows what happened to the terminal while no event is read (a wait of its own, such as an
    // exchange on the serial line): a new size is laid out and the screen drawn again at once.
    void catchUpWithTerminal();
    const TScreenBuffer& screen() const { return buffer; }
    TTerminal& terminal() { return term; }

    // Cached standard palettes of 63 entries: colour, black-and-white, monochrome.
    static const TPalette& standardPalette(int which);

    // The smallest screen the application is drawn on; a smaller one shows a notice in its place.
    static constexpr TPoint minimumScreen{80, 25};
    // The notice's line that says how to leave; empty for none.
    std::u32string sizeNoticeHint;

protected:
    // A key typed while the notice stands in for the application: the application may end on it,
    // since no view can be seen to act on anything. Every other key is dropped.
    virtual void keyWhileTooSmall(const TEvent&) {}

private:
    TTerminal& term;
    TPoint screenNow;  // the terminal's size when last looked at
    TScreenBuffer buffer;
    std::vector<bool> staleRows;  // rows that may look different from the buffer
    bool stale = true;            // whether any row, or the buffer's size, may
    TEvent pending;
    // Events to hand out before the terminal's next: keys that ended a wait for a mouse release
    // (already through the status line), and what came in while the screen was held.
    struct Queued {
        TEvent event;
        bool throughStatusLine;
    };
    std::deque<Queued> queued;
    struct Hold {
        long long until;
        std::weak_ptr<void> life;
        std::function<void()> then;
    };
    std::vector<Hold> holds;
    bool tooSmall() const { return screenNow.x < minimumScreen.x || screenNow.y < minimumScreen.y; }
    void followScreenSize();
    void layOut(TPoint newSize);
    void drawInto(TScreenBuffer& screen);
    void drawStaleRows();
    void placeCursor(TScreenBuffer& screen);
    // What to wait for the terminal's next event: until the first hold ends, or without end.
    int waitMs();
    bool holding();
    void endHolds();
    // Reads the terminal until an event comes that acts now.
    void readTerminal(TEvent& event);
};

class TApplication : public TProgram {
public:
    using TProgram::TProgram;
};
