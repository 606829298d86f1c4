#pragma once
// A terminal for tests: events come from a queue, the screen goes nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "tv.h"

class ScriptedTerminal : public TTerminal {
public:
    TPoint screenSize() const override { return {80, 25}; }
    bool hasColors() const override { return true; }
    void flush(const TScreenBuffer&) override { ++flushes; }
    void readEvent(TEvent& event) override {
        if (events.empty()) {
            // A flow that waits for more than the test gave it: fail, and press Esc to unwind.
            if (++starved > 20) std::abort();
            ADD_FAILURE() << "the view waited for an event the test did not give";
            event = key(kbEsc);
            return;
        }
        event = events.front();
        events.pop_front();
    }

    static TEvent key(ushort keyCode, char32_t ch = 0) {
        TEvent e;
        e.what = evKeyDown;
        e.keyDown.keyCode = keyCode;
        e.keyDown.charCode = ch;
        if ((keyCode & 0xFF) == 0 && getAltChar(keyCode)) e.keyDown.controlKeyState = kbAltShift;
        return e;
    }
    static TEvent character(char32_t ch) {
        int b = unicodeToCp437(ch);
        return key(ch == U' ' ? kbSpace : ushort(b > 0 ? b : 0), ch);
    }
    static TEvent mouse(ushort what, int x, int y, uchar buttons = mbLeftButton) {
        TEvent e;
        e.what = what;
        e.mouse.where = {x, y};
        e.mouse.buttons = buttons;
        return e;
    }
    void press(ushort keyCode) { events.push_back(key(keyCode)); }
    void type(std::u32string_view text) {
        for (char32_t c : text) events.push_back(character(c));
    }
    void click(int x, int y, uchar buttons = mbLeftButton) {
        events.push_back(mouse(evMouseDown, x, y, buttons));
        events.push_back(mouse(evMouseUp, x, y, 0));
    }

    std::deque<TEvent> events;
    int flushes = 0;

private:
    int starved = 0;
};
