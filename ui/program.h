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
    const TPalette& getPalette() const override;
    virtual void run();
    // Checks a view before it is used: null stays null.
    TView* validView(TView* p);

    // Draws every view into the screen buffer; flushScreen also hands it to the terminal.
    void redraw();
    void flushScreen();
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
    TEvent pending;
    std::deque<TEvent> kept;  // keys that ended a wait for a mouse release, to act after it
    bool tooSmall() const { return screenNow.x < minimumScreen.x || screenNow.y < minimumScreen.y; }
    void followScreenSize();
    void layOut(TPoint newSize);
};

class TApplication : public TProgram {
public:
    using TProgram::TProgram;
};
