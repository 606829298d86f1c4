#pragma once
// Where events come from and where the screen goes: the real terminal, or a script in tests.
#include "ui/event.h"
#include "ui/screen_buffer.h"

class TTerminal {
public:
    virtual ~TTerminal() = default;
    virtual TPoint screenSize() const = 0;
    virtual bool hasColors() const = 0;
    // Blocks until the next event.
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
    // Input that has ended (end of file, a closed pipe, a hang-up) raises SIGHUP.
    void readEvent(TEvent& event) override;
    void flush(const TScreenBuffer& buffer) override;

    // Restores the screen and the modes of the terminal the screen uses, from a signal handler.
    static void restoreForSignal();

private:
    bool colors = false;
    uchar heldButtons = 0;  // mouse heldButtons held
    int pairFor(uchar attr) const;
    bool translateKey(int status, wint_t ch, TEvent& event);
    bool translateMouse(TEvent& event);
};
