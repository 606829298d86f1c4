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
};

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

    // Restores the screen and the modes of the terminal the screen uses, from a signal handler.
    static void restoreForSignal();

private:
    bool colors = false;
    bool utf8 = true;
    TCursesInput input;
    std::unordered_map<char32_t, TGlyph> glyphs;  // how the locale shows each character met so far
    int pairFor(uchar attr) const;
    const TGlyph& glyphFor(char32_t c);
    void putCell(int x, int y, char32_t ch, uchar attr, bool lineDrawing, const TCell::Marks& marks = {});
    [[noreturn]] void endOfInput();
};
