#pragma once
// Where events come from and where the screen goes: the real terminal, or a script in tests.
#include <array>
#include <unordered_map>

#include "ui/charset_fallback.h"
#include "ui/curses_input.h"
#include "ui/event.h"
#include "ui/screen_buffer.h"
#include "ui/shown_screen.h"

class TTerminal {
public:
    virtual ~TTerminal() = default;
    // The size of the screen now; it may change between two reads.
    virtual TPoint screenSize() const = 0;
    virtual bool hasColors() const = 0;
    // Blocks until the next event, or until `waitMs` milliseconds have passed when it is not
    // negative; an event of evNothing when the time is up or the screen's size may have changed.
    virtual void readEvent(TEvent& event, int waitMs) = 0;
    // Milliseconds on a clock that never goes back, for the waits of readEvent.
    virtual long long clockMs() const = 0;
    // Shows `buffer`. The terminal is handed only the cells that differ from what it shows.
    virtual void flush(const TScreenBuffer& buffer) = 0;
    // Takes in what happened to the terminal while no event was read (a new size, a stop and
    // continue); true when the screen must be drawn again. For the waits that read no events.
    virtual bool takeChanges() { return false; }
    // What the terminal shows is no longer known (something else wrote on it): the next flush
    // sends every cell again.
    virtual void repaintAll() {}
};

// Why the terminal of standard output cannot hold the screen.
enum class TerminalUnfit { none, unset, unknown, noCursorAddressing };

// The terminal of ncursesw. Only one exists at a time.
class TCursesTerminal : public TTerminal {
public:
    TCursesTerminal();
    ~TCursesTerminal() override;
    TPoint screenSize() const override;
    bool hasColors() const override { return colors; }
    // Input that has ended (end of file, a closed pipe, a hang-up) ends the program by SIGHUP.
    void readEvent(TEvent& event, int waitMs) override;
    long long clockMs() const override;
    void flush(const TScreenBuffer& buffer) override;
    bool takeChanges() override;
    void repaintAll() override;

    // Looked at before the screen is touched: $TERM names a terminal that can address the cursor.
    static TerminalUnfit unfitTerminal();

    // Restores the screen and the modes of the terminal the screen uses, from a signal handler.
    static void restoreForSignal();

private:
    bool colors = false;
    bool sixteenColors = false;  // a colour pair for each of the 128 attributes; else bold brightens
    std::array<bool, 129> pairMade{};
    bool utf8 = true;
    TCursesInput input;
    std::unordered_map<char32_t, TGlyph> glyphs;  // how the locale shows each character met so far
    TShownScreen shown;

    // Steps of the start.
    void openScreen();
    void setUpColors();
    void bufferOutput();
    void setModes();

    short pairFor(uchar attr);
    const TGlyph& glyphFor(char32_t c);
    bool followTerminalSize();
    void handOver(const TScreenBuffer& buffer, int x, int y);
    void putCell(int x, int y, char32_t ch, uchar attr, bool lineDrawing, const TCell::Marks& marks = {});
    [[noreturn]] void endOfInput();
};
