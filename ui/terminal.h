#pragma once
// Where events come from and where the screen goes: the real terminal, or a script in tests.
#include <unordered_map>

#include "ui/charset_fallback.h"
#include "ui/curses_input.h"
#include "ui/event.h"
#include "ui/screen_buffer.h"

class TTerminal {
public:
    virtual ~TTerminal() = default;
    // The size of the screen now; it may change between two reads.
    virtual TPoint screenSize() const = 0;
    virtual bool hasColors() const = 0;
    // Blocks until the next event; an event of evNothing when the screen's size may have changed.
    virtual void readEvent(TEvent& event) = 0;
    virtual void flush(const TScreenBuffer& buffer) = 0;
    // Takes in what happened to the terminal while no event was read (a new size, a stop and
    // continue); true when the screen must be drawn again. For the waits that read no events.
    virtual bool takeChanges() { return false; }
    // The next flush draws every cell, whatever the terminal shows now.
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
    void readEvent(TEvent& event) override;
    void flush(const TScreenBuffer& buffer) override;
    bool takeChanges() override;
    void repaintAll() override;

    // Looked at before the screen is touched: $TERM names a terminal that can address the cursor.
    static TerminalUnfit unfitTerminal();

    // Restores the screen and the modes of the terminal the screen uses, from a signal handler.
    static void restoreForSignal();

private:
    bool colors = false;
    bool utf8 = true;
    TCursesInput input;
    std::unordered_map<char32_t, TGlyph> glyphs;  // how the locale shows each character met so far
    int pairFor(uchar attr) const;
    const TGlyph& glyphFor(char32_t c);
    bool followTerminalSize();
    void putCell(int x, int y, char32_t ch, uchar attr, bool lineDrawing, const TCell::Marks& marks = {});
    [[noreturn]] void endOfInput();
};
